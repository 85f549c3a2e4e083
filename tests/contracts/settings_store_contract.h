#pragma once
// What every SettingsStore keeps (interfaces/settings_store.h), as one suite
// that each implementation instantiates with a rig of its own:
//
//   struct Rig {
//       SettingsStore& store();  // empty under the program's paths
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, SettingsStoreContract, Rig);
#include <gtest/gtest.h>

#include <string>

#include "interfaces/settings_store.h"

template <class Rig>
class SettingsStoreContract : public testing::Test {
protected:
    SettingsStore& store() { return rig_.store(); }
    Rig rig_;
};

TYPED_TEST_SUITE_P(SettingsStoreContract);

inline const std::string kPortPath = std::string(kPortsPathPrefix) + "COM3";

TYPED_TEST_P(SettingsStoreContract, MissingValueReadsAsNothing) {
    SettingsStore& store = this->store();
    EXPECT_EQ(store.Read(kModbusIdPath), std::nullopt);
    store.Write(kModbusComPath, "4");
    EXPECT_EQ(store.Read(kModbusIdPath), std::nullopt);  // a key that exists, a value that does not
    EXPECT_EQ(store.Read(kPortPath), std::nullopt);
}

TYPED_TEST_P(SettingsStoreContract, ReadGivesTheTextLastWritten) {
    SettingsStore& store = this->store();
    for (const std::string_view text : {"0", "-1", "49", "", "设备", "/dev/serial/by-id/usb-FTDI_A50285BI-if00"}) {
        store.Write(kModbusIdPath, text);
        EXPECT_EQ(store.Read(kModbusIdPath), std::string(text));
    }
}

TYPED_TEST_P(SettingsStoreContract, ValuesAreKeptApartByPathAndKeysAreCreated) {
    SettingsStore& store = this->store();
    store.Write(kModbusIdPath, "7");
    store.Write(kModbusComPath, "2");
    store.Write(kPortPath, "/dev/ttyUSB1");  // a key below the program's own
    EXPECT_EQ(store.Read(kModbusIdPath), "7");
    EXPECT_EQ(store.Read(kModbusComPath), "2");
    EXPECT_EQ(store.Read(kPortPath), "/dev/ttyUSB1");
}

REGISTER_TYPED_TEST_SUITE_P(SettingsStoreContract, MissingValueReadsAsNothing, ReadGivesTheTextLastWritten,
                            ValuesAreKeptApartByPathAndKeysAreCreated);
