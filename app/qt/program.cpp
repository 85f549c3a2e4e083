#include "app/qt/program.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/command_line_texts.h"
#include "app/qt/event_table.h"
#include "app/qt/line_feed.h"
#include "app/qt/port_tool_tip.h"
#include "app/qt/recording_menu.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "control/stale_rows.h"
#include "control/startup.h"
#include "interfaces/control_names.h"
#include "messages/language.h"

namespace {

ProgramState InitialisedGlobals() {
    ProgramState program;
    InitGlobals(program);
    return program;
}

// The exit code when the command line asks for help, the version or something
// unknown; nothing when the window is to open.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
    CLI::App command_line{Say(Message::ProgramAbout), "qavn_meter_host"};
    SpeakUsersLanguage(command_line, "qavn_meter_host " QAVN_VERSION);
    command_line.footer(Say(Message::ProgramEnvironment));
    try {
        command_line.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = command_line.exit(e);  // prints help, the version or what was wrong
        return code == 0 ? 0 : 2;
    }
    return std::nullopt;
}

// Qt aborts with a message about platform plugins when there is no display;
// say what is missing instead.
bool DisplayMissing() {
#ifdef Q_OS_LINUX
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
#else
    return false;
#endif
}

// The rows turn stale when a request's answer is overdue, which the response
// timer's handler (bound before) has just noted, and current again with a good
// reply, whose last byte the port's handler (bound before) has just decoded;
// a reply with the same values changes no cell, so nothing else repaints them.
void ShowStaleRows(QtWindow& window, QtSerialPort& port, const Host& host, QObject& context) {
    RegisterListView& list = window.RegisterList();
    list.AskStaleness([&host] { return RowsAreStaleNow(host); });
    const auto recheck = [&list] { list.RepaintWhenStalenessChanges(); };
    QObject::connect(&window.Control<QTimer>(control::kResponseTimer), &QTimer::timeout, &context, recheck);
    QObject::connect(&port, &QtSerialPort::bytesReceived, &context, recheck);
}

// An answer that has begun comes whole after its time on the wire: the port
// rests till then rather than waking the window for every few bytes.
void RestWhileAnswerIsOnWire(QtSerialPort& port, const Host& host, QObject& context) {
    QObject::connect(&port, &QtSerialPort::arrivalHandedOn, &context, [&port, &host] {
        const Micros rest = AnswerRestOnWire(host.session.collector);
        port.Rest(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(rest).count()));
    });
}

}  // namespace

Program::Program()
    : host_{InitialisedGlobals(), window_, port_, store_}, port_(store_), bindings_(new QObject(&window_)) {
    port_.setObjectName(ToQString(control::kSerialPort));
    BindEvents(window_, port_, host_, *bindings_);
    FeedLineListeners(host_, window_, recording_);
    BindRecordAction(window_, host_, recording_, *bindings_);
    KeepPortToolTip(window_.Control<QComboBox>(control::kPortNumber), store_);
    ShowStaleRows(window_, port_, host_, *bindings_);
    RestWhileAnswerIsOnWire(port_, host_, *bindings_);
    OnWindowCreated(host_);
}

Program::~Program() {
    delete bindings_;
    host_.listeners = {};
    StopRecording(recording_);
    FreeGlobals(host_.program);
}

void UseSystemLanguage() { UseLanguage(LanguageOfEnvironment(std::getenv)); }

int ProgramMain(int argc, char** argv) {
    UseSystemLanguage();
    // --help into a closed pipe, or a recording into a FIFO whose reader ended, is a failed write, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto exit_code = AnswerCommandLine(argc, argv)) return *exit_code;
    if (DisplayMissing()) {
        std::cerr << Say(Message::NoDisplay) << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName("qavn_meter_host");  // lets the desktop pair the window with its menu entry
    Program program;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        program.window().FitInto(screen->availableGeometry());
    }
    program.window().show();
    QApplication::exec();
    return 0;
}
