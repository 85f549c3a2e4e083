// Why a COM number's device does not open, said for its real cause: paths
// that are no serial line, missing devices, a device in use, and settings
// that cannot be read.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/qt/qt_serial_port.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/qt/pty_pair.h"

namespace {

// The store key holding the device path that COM1 maps to.
constexpr const char* kCom1 = "Software\\QAVN_30517\\Ports\\COM1";

class PortOpenErrorsTest : public testing::Test {
protected:
    // Opens COM1 mapped to `device`; the reason when it does not open.
    std::string OpenFails(const std::string& device) {
        // Each call builds a new port, so no open line carries over between cases. "(it opened)"
        // turns a case that opens into a failed find that still shows what happened.
        store_.values[kCom1] = device;
        QtSerialPort port(store_);
        port.SetPortNumber(1);
        if (port.Open()) return "(it opened)";
        return port.OpenError();
    }

    std::string InFolder(const char* name) const { return folder_.filePath(name).toStdString(); }

    QTemporaryDir folder_;
    FakeSettingsStore store_;
};

// Each path fails for its own reason: a regular file, a FIFO, a folder, /dev/null, which is a
// device but not a serial line, a missing path, and a path below a regular file, which is reported
// as missing. None of the reasons may mention the baud rate or the dialout group, which belong to
// other failures.
TEST_F(PortOpenErrorsTest, APathThatIsNoSerialLineIsSaidForWhatItIs) {
    ASSERT_TRUE(QFile(folder_.filePath("plain")).open(QIODevice::WriteOnly));
    ASSERT_EQ(mkfifo(InFolder("fifo").c_str(), 0600), 0);
    const struct {
        std::string device;
        const char* said;
    } cases[] = {
        {InFolder("plain"), "it is a regular file, not a serial device"},
        {InFolder("fifo"), "it is a FIFO (named pipe), not a serial device"},
        {folder_.path().toStdString(), "it is a folder, not a serial device"},
        {"/dev/null", "not a serial device"},
        {InFolder("missing"), "the device does not exist"},
        {InFolder("plain") + "/below", "the device does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string reason = OpenFails(c.device);
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        EXPECT_EQ(reason.find("baud rate"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("dialout"), std::string::npos) << reason;
    }
}

// holder keeps the line open while OpenFails tries it from a second port.
TEST_F(PortOpenErrorsTest, ALineAnotherProgramHoldsIsSaidToBeInUse) {
    PtyPair line;
    store_.values[kCom1] = line.SlavePath();
    QtSerialPort holder(store_);
    holder.SetPortNumber(1);
    ASSERT_TRUE(holder.Open()) << holder.OpenError();
    const std::string reason = OpenFails(line.SlavePath());
    EXPECT_NE(reason.find("in use by another program"), std::string::npos) << reason;
}

TEST_F(PortOpenErrorsTest, ALineWithoutAccessRightsAdvisesTheDialoutGroup) {
    // Root opens the slave end even at mode 0, so the permission message could not come up.
    if (geteuid() == 0) GTEST_SKIP() << "root opens a device whatever its permissions";
    PtyPair line;
    ASSERT_EQ(chmod(line.SlavePath().c_str(), 0), 0);
    const std::string reason = OpenFails(line.SlavePath());
    EXPECT_NE(reason.find("permission denied; add your user to the dialout group"), std::string::npos) << reason;
}

// The read problem is set before the port exists and the mapping after, yet Open still returns the
// store's problem word for word and opens no device.
TEST_F(PortOpenErrorsTest, SettingsThatCannotBeReadOpenNoDevice) {
    PtyPair line;
    store_.readProblem = "The settings file /x/QAVN_30517.ini cannot be used: line 2 ...";
    QtSerialPort port(store_);
    store_.values[kCom1] = line.SlavePath();
    port.SetPortNumber(1);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.OpenError(), store_.readProblem);
    EXPECT_EQ(port.DeviceName(), "");
}

}  // namespace
