/*
 * Checks that ExceptionMeaning names the standard Modbus exception codes and gives one fallback
 * text for any other code.
 */
#include "control/modbus_exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ExceptionMeaning, NamesTheModbusCodesAndAdmitsTheRest) {
    EXPECT_EQ(ExceptionMeaning(1), "illegal function");
    EXPECT_EQ(ExceptionMeaning(2), "illegal data address");
    EXPECT_EQ(ExceptionMeaning(6), "slave device busy");
    EXPECT_EQ(ExceptionMeaning(0x0B), "a code that Modbus does not name");
}

}  // namespace
