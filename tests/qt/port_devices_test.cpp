// Which device a COM number opens.
#include <gtest/gtest.h>

#include "app/qt/port_devices.h"
#include "tests/fakes/fake_settings_store.h"

namespace {

using Devices = std::vector<std::string>;

TEST(ComOrder, UsbAdaptersFirstThenTheOthersNumbersAsNumbers) {
    const struct {
        Devices present, ordered;
    } cases[] = {
        {{"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"},
         {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS0"}},
        {{"/dev/ttyUSB10", "/dev/ttyACM2", "/dev/ttyUSB2", "/dev/ttyACM10"},
         {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM2", "/dev/ttyACM10"}},
        {{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyAMA0", "/dev/rfcomm0"},
         {"/dev/rfcomm0", "/dev/ttyAMA0", "/dev/ttyS2", "/dev/ttyS10"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(InComOrder(c.present), c.ordered);
}

TEST(DeviceForPort, StoredPathFirstThenTheNthDevicePresent) {
    const Devices present{"/dev/ttyUSB0", "/dev/ttyACM0"};
    const struct {
        int port;
        std::map<std::string, std::string, std::less<>> stored;
        std::string device;
    } cases[] = {
        {1, {}, "/dev/ttyUSB0"},
        {2, {}, "/dev/ttyACM0"},
        {3, {}, ""},
        {0, {}, ""},
        {-1, {}, ""},
        {3, {{"Software\\QAVN_30517\\Ports\\COM3", "/dev/pts/7"}}, "/dev/pts/7"},
        {1, {{"Software\\QAVN_30517\\Ports\\COM1", "/dev/ttyS4"}}, "/dev/ttyS4"},
        // A mapping for one number leaves the others counting the devices present.
        {2, {{"Software\\QAVN_30517\\Ports\\COM1", "/dev/ttyS4"}}, "/dev/ttyACM0"},
        // An emptied mapping counts as none.
        {1, {{"Software\\QAVN_30517\\Ports\\COM1", ""}}, "/dev/ttyUSB0"},
        {12, {{"Software\\QAVN_30517\\Ports\\COM12", "/dev/ttyUSB5"}}, "/dev/ttyUSB5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        FakeSettingsStore store;
        store.values = c.stored;
        const PortDevice found = DeviceForPort(c.port, store, present);
        EXPECT_EQ(found.path, c.device);
        // Where there is none, the reason says what to do.
        EXPECT_EQ(found.problem.empty(), !c.device.empty()) << found.problem;
    }
}

// A mapping that cannot be read could point anywhere; counting the devices
// present instead could open another meter's line.
TEST(DeviceForPort, NoneWhenTheSettingsCannotBeRead) {
    FakeSettingsStore store;
    store.values["Software\\QAVN_30517\\Ports\\COM1"] = "/dev/pts/7";
    store.readProblem = "The settings file /home/me/.config/QAVN_30517.ini cannot be used: line 3 ...";
    for (const int port : {1, 2}) {
        const PortDevice found = DeviceForPort(port, store, {"/dev/ttyUSB0", "/dev/ttyUSB1"});
        EXPECT_EQ(found.path, "");
        EXPECT_EQ(found.problem, store.readProblem);
    }
}

}  // namespace
