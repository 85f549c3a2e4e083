// Saves a picture of the window with a decoded table: the program as it
// runs, connected through a pseudo-terminal to a stand-in meter that answers
// one read request.
//
//   qavn_window_screenshot OUTPUT.png
#include <QAbstractButton>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/control_names.h"
#include "app/qt/program.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "tests/qt/pty_pair.h"
#include "tests/support/replies.h"

namespace {

// A 48 V battery pack in use.
Registers PackInUse() {
    Registers r{};
    r[0x00] = 1;
    r[0x02] = 0x1202;  // voltage 2 places, tyre 1 place; current 2 places, discharging
    r[0x03] = 5123;
    r[0x04] = 1520;
    r[0x05] = 253;
    r[0x06] = 248;
    r[0x07] = 873;
    r[0x08] = 1260;
    r[0x09] = 1000;
    r[0x0A] = 546;
    r[0x0B] = 8730;
    r[0x0C] = 580;
    r[0x0D] = 420;
    r[0x0E] = 500;
    r[0x10] = 600;
    r[0x11] = 100;
    r[0x12] = 600;
    r[0x14] = 30;
    r[0x15] = 125;
    r[0x16] = 50;
    r[0x17] = 31245;
    r[0x18] = 1000;
    r[0x19] = 100;
    r[0x1A] = 120;
    r[0x1B] = 2;
    r[0x1E] = 2000;
    r[0x1F] = 253;
    r[0x20] = 1234;
    r[0x21] = 30211;
    r[0x22] = 96;
    r[0x23] = 192 * 256 + 168;
    r[0x24] = 1 * 256 + 100;
    r[0x25] = 502;
    r[0x26] = 24 * 256 + 5;
    r[0x27] = 15 * 256 + 3;
    r[0x28] = 1234;
    r[0x2C] = 95;
    r[0x2F] = 2024;
    r[0x30] = 512;
    r[0x31] = 100;
    return r;
}

bool Fail(const char* what) {
    std::fprintf(stderr, "qavn_window_screenshot: %s\n", what);
    return false;
}

bool TakeScreenshot(const QString& output) {
    QTemporaryDir config;
    PtyPair meter;
    QSettings(config.filePath("QAVN_30517.ini"), QSettings::IniFormat)
        .setValue("Ports/COM1", QString::fromStdString(meter.SlavePath()));
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    Program program;
    QtWindow& window = program.window();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return Fail("the window did not show");
    window.Control<QAbstractButton>(control::kConnectButton).click();
    window.Control<QAbstractButton>(control::kReadButton).click();
    if (meter.Receive(8).size() != 8) return Fail("no read request came");
    meter.Write(ReadReply(PackInUse()));
    const bool decoded = QTest::qWaitFor(
        [&] { return window.RowTitle(control::kRegisterList, 49) == "00100"; }, 5000);
    if (!decoded) return Fail("the reply did not reach the table");
    RegisterListView& list = window.RegisterList();
    list.setCurrentIndex(list.model()->index(3, 0));
    QCoreApplication::processEvents();
    if (!window.grab().save(output)) return Fail("cannot write the picture");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qavn_window_screenshot OUTPUT.png\n");
        return 2;
    }
    return TakeScreenshot(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
