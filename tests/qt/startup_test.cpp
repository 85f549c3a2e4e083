// Start-up against what the settings file holds.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

#include "interfaces/control_names.h"
#include "app/qt/register_list.h"
#include "tests/qt/program_fixture.h"

namespace {

// One stored starting point. Modbus_id and Modbus_com hold the values written before start-up, and
// nullopt writes nothing. The rest is the index and text each combo box must then show; what also
// names the case.
struct StoredCase {
    const char* what;
    std::optional<QString> modbusId, modbusCom;
    int deviceIdIndex;
    std::string deviceIdShown;
    int portIndex;
    std::string portShown;
};

// gtest prints a parameter through this overload, so a failing case is shown by its what text
// rather than as a dump of the struct.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.what; }

class StartupTest : public ProgramTest, public testing::WithParamInterface<StoredCase> {};

TEST_P(StartupTest, RestoresTheRememberedChoicesAndNothingElse) {
    const StoredCase& c = GetParam();
    // Values are stored before Start so the program finds them as it comes up. The file is
    // captured only after storing, so any write during start-up shows as a difference at the end.
    if (c.modbusId) Store("Modbus_id", *c.modbusId);
    if (c.modbusCom) Store("Modbus_com", *c.modbusCom);
    const QByteArray settingsBefore = SettingsFile();
    Start();

    EXPECT_EQ(window().SelectedIndex(control::kDeviceId), c.deviceIdIndex);
    EXPECT_EQ(window().CurrentText(control::kDeviceId), c.deviceIdShown);
    EXPECT_EQ(window().SelectedIndex(control::kPortNumber), c.portIndex);
    EXPECT_EQ(window().CurrentText(control::kPortNumber), c.portShown);

    // Everything that is not remembered keeps its default, whatever was stored.
    EXPECT_EQ(window().CurrentText(control::kBaudRate), "9600");
    EXPECT_EQ(window().Caption(control::kConnectButton), "联机");
    EXPECT_EQ(window().Colour(control::kLamp), 0u);
    EXPECT_FALSE(window().Checked(control::kAutoRefreshBox));
    EXPECT_EQ(window().Content(control::kIntervalBox), "3");
    EXPECT_EQ(window().RegisterList().model()->rowCount(), 0);
    EXPECT_FALSE(window().Control<QTimer>(control::kAutoRefreshTimer).isActive());
    EXPECT_FALSE(window().Control<QTimer>(control::kPostEditTimer).isActive());
    EXPECT_EQ(SettingsFile(), settingsBefore);  // starting stores nothing
}

// Each shown text is one above its index, so port index 4 shows "5" and 19 shows "20". The port
// list takes 19 but not 20. The test name is the case's what text, as in
// RestoresTheRememberedChoicesAndNothingElse/com4.
INSTANTIATE_TEST_SUITE_P(Stored, StartupTest,
                         testing::Values(StoredCase{"nothing", std::nullopt, std::nullopt, 0, "1", 0, "1"},
                                         StoredCase{"com4", "0", "4", 0, "1", 4, "5"},
                                         StoredCase{"lastItems", "49", "19", 49, "50", 19, "20"},
                                         // A value that is no index of the list selects its first item.
                                         StoredCase{"pastTheEnd", "99", "20", 0, "1", 0, "1"},
                                         StoredCase{"negative", "-1", "-3", 0, "1", 0, "1"},
                                         StoredCase{"notNumbers", "abc", "", 0, "1", 0, "1"}),
                         [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.what); });

}  // namespace
