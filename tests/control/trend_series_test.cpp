#include "control/trend_series.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/decoded_replies.h"

namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

DecodedReply Decode(const Registers& registers) { return DecodeWithBuiltInMap(registers); }

TEST(TrendAddReply, KeepsOneSamplePerReplyForEveryRegisterThatCarriesANumber) {
    Registers registers = PackInUse();
    const DecodedReply first = Decode(registers);
    registers[0x03] = 5130;  // 51.30 V
    registers[0x04] = 1490;  // 14.90 A
    const DecodedReply second = Decode(registers);

    TrendData data;
    AddReply(data, 100.0, first);
    AddReply(data, 101.5, second);

    EXPECT_THAT(data.series[0x03].samples, ElementsAre(FieldsAre(100.0, 51.23), FieldsAre(101.5, 51.30)));
    EXPECT_EQ(data.series[0x03].unit, "V");
    EXPECT_EQ(data.series[0x03].decimals, 2);
    EXPECT_EQ(data.series[0x03].name, "0003H 当前电压值");
    EXPECT_THAT(data.series[0x04].samples, ElementsAre(FieldsAre(100.0, 15.20), FieldsAre(101.5, 14.90)));
    EXPECT_EQ(data.firstSeconds, 100.0);
    EXPECT_EQ(data.lastSeconds, 101.5);

    std::vector<int> numeric;
    for (int address = 0; address < kRegisterCount; ++address) {
        if (first.rows[static_cast<size_t>(address)].reading) numeric.push_back(address);
    }
    EXPECT_EQ(NumericRegisters(data), numeric);
    for (int address = 0; address < kRegisterCount; ++address) {
        const bool isNumeric = first.rows[static_cast<size_t>(address)].reading.has_value();
        EXPECT_EQ(data.series[static_cast<size_t>(address)].samples.size(), isNumeric ? 2u : 0u) << address;
    }
}

TEST(TrendAddReply, KeepsSamplesInOrderWhenTheClockStepsBack) {
    const DecodedReply reply = Decode(PackInUse());
    TrendData data;
    AddReply(data, 500.0, reply);
    AddReply(data, 490.0, reply);
    AddReply(data, 501.0, reply);
    EXPECT_THAT(data.series[0x03].samples,
                ElementsAre(FieldsAre(500.0, 51.23), FieldsAre(500.0, 51.23), FieldsAre(501.0, 51.23)));
    EXPECT_EQ(data.firstSeconds, 500.0);
}

TEST(TrendRegisterName, IsTheAddressAndTheRemarksFirstWords) {
    const struct {
        int address;
        const char* remark;
        const char* name;
    } cases[] = {
        {0x03, "地址:0003H 当前电压值，小数位受地址0002H高位控制", "0003H 当前电压值"},
        {0x07, "地址:0007H 当前剩余Ah电量 1位小数", "0007H 当前剩余Ah电量"},
        {0x0B, "地址:000BH 剩余电量百分比 2位小数", "000BH 剩余电量百分比"},
        {0x2A, "温度", "002AH 温度"},  // a remark edited by hand
        {0x05, "", "0005H"},
    };
    for (const auto& c : cases) EXPECT_EQ(RegisterName(c.address, c.remark), c.name) << c.remark;
}

}  // namespace
