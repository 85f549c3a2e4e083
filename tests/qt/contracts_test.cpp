// The Qt window, serial port and settings store keep their interfaces'
// contracts: the same suites as the fakes, offscreen and over a pseudo-terminal.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/qt/ini_settings_store.h"
#include "app/qt/qt_serial_port.h"
#include "app/qt/qt_window.h"
#include "tests/contracts/serial_port_contract.h"
#include "tests/contracts/settings_store_contract.h"
#include "tests/contracts/window_contract.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/qt/pty_pair.h"

namespace {

struct QtWindowRig {
    Window& window() { return window_; }
    void Settle() { QCoreApplication::processEvents(); }
    static constexpr bool kChecksKinds = true;
    QtWindow window_;
};

// COM1 is the slave end of a pseudo-terminal; COM2 a device that does not exist.
struct QtSerialPortRig {
    QtSerialPortRig() {
        devices_.Write(std::string(kPortsPathPrefix) + "COM1", meter_.SlavePath());
        devices_.Write(std::string(kPortsPathPrefix) + "COM2", "/dev/qavn-contract-no-such-device");
        QObject::connect(&port_, &QtSerialPort::bytesReceived, [this](const QByteArray& bytes) {
            handed_.insert(handed_.end(), bytes.begin(), bytes.end());
        });
        QObject::connect(&port_, &QtSerialPort::deviceLost, [this] { ++lost_; });
    }

    SerialPort& port() { return port_; }
    int WorkingLine() { return 1; }
    int MissingLine() { return 2; }
    // The pseudo-terminal hands over what has arrived, which may be more than asked for.
    Bytes AtFarEnd(size_t count) {
        if (arrived_.size() < count) {
            const Bytes more = meter_.Receive(count - arrived_.size());
            arrived_.insert(arrived_.end(), more.begin(), more.end());
        }
        return TakeFront(arrived_, count);
    }
    void FromFarEnd(const Bytes& bytes) { meter_.Write(bytes); }
    Bytes Handed(size_t count) {
        (void)QTest::qWaitFor([&] { return handed_.size() >= count; }, 2000);  // the suite checks what came
        return handed_;
    }
    void HangUp() { meter_.CloseMaster(); }
    int Lost() {
        (void)QTest::qWaitFor([&] { return lost_ > 0; }, 5000);                   // the suite checks the count
        for (int pass = 0; pass < 10; ++pass) QCoreApplication::processEvents();  // room for a second report
        return lost_;
    }
    static constexpr bool kDelivers = true;

    PtyPair meter_;
    FakeSettingsStore devices_;
    QtSerialPort port_{devices_};
    Bytes arrived_;  // at the far end, not yet taken
    Bytes handed_;
    int lost_ = 0;
};

struct IniSettingsStoreRig {
    SettingsStore& store() { return *store_; }
    QTemporaryDir directory_;
    std::unique_ptr<IniSettingsStore> store_ = [this] {
        qputenv("XDG_CONFIG_HOME", directory_.path().toUtf8());
        return std::make_unique<IniSettingsStore>();
    }();
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowContract, QtWindowRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, SerialPortContract, QtSerialPortRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, SettingsStoreContract, IniSettingsStoreRig);
