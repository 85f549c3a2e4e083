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

#include "interfaces/control_names.h"
#include "app/qt/program.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "tests/qt/pty_pair.h"
#include "tests/support/replies.h"

namespace {

// Reports the failure on stderr under the tool's name and returns false, so each step can bail out
// with one return.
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
    // Connect, then read. The meter must receive the 8-byte read request before it answers with
    // the PackInUse reply.
    window.Control<QAbstractButton>(control::kConnectButton).click();
    window.Control<QAbstractButton>(control::kReadButton).click();
    if (meter.Receive(8).size() != 8) return Fail("no read request came");
    meter.Write(ReadReply(PackInUse()));
    // Polls up to 5 s for row 49's title to read 00100, the sign that the reply reached the table.
    const bool decoded = QTest::qWaitFor([&] { return window.RowTitle(control::kRegisterList, 49) == "00100"; }, 5000);
    if (!decoded) return Fail("the reply did not reach the table");
    RegisterListView& list = window.RegisterList();
    // Selects row 3 and lets pending events run, so the selection is painted before the grab.
    list.setCurrentIndex(list.model()->index(3, 0));
    QCoreApplication::processEvents();
    if (!window.grab().save(output)) return Fail("cannot write the picture");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Exit code 2 for wrong usage, 1 for a failed picture, 0 when the picture was saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qavn_window_screenshot OUTPUT.png\n");
        return 2;
    }
    return TakeScreenshot(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
