#pragma once
// The running program: the settings store, the serial port and the main
// window, bound to the handlers. Constructing it is the start-up up to the
// event loop; destroying it is the shut-down.
#include <QObject>

#include "app/qt/ini_settings_store.h"
#include "app/qt/qt_serial_port.h"
#include "app/qt/qt_window.h"
#include "control/host.h"
#include "control/recording.h"

class Program {
public:
    // InitGlobals, then the window with its controls, its events bound, and
    // OnWindowCreated before any other event.
    Program();
    // No handler runs after this: the bindings go first, then the recording
    // ends (its lines are whole already), then FreeGlobals.
    ~Program();

    QtWindow& window() { return window_; }
    QtSerialPort& port() { return port_; }
    Host& host() { return host_; }
    Recording& recording() { return recording_; }

private:
    Host host_;  // first: InitGlobals runs before anything else is built
    Recording recording_;
    IniSettingsStore store_;
    QtSerialPort port_;
    QtWindow window_;
    QObject* bindings_;
};

// Answers --help and --version (0) and an unknown option (2) without opening a
// window, refuses to start with no display (1); otherwise start-up, the event
// loop until the window is closed, shut-down, and exit code 0.
// The messages' language from QAVN_LANG or the locale (LC_ALL, LC_MESSAGES, LANG).
void UseSystemLanguage();
int ProgramMain(int argc, char** argv);
