#include "app/qt/program.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>

#include "interfaces/control_names.h"
#include "app/qt/event_table.h"
#include "app/qt/line_feed.h"
#include "app/qt/port_tool_tip.h"
#include "app/qt/recording_menu.h"
#include "app/qt/text.h"
#include "control/startup.h"

namespace {

LinkState InitialisedGlobals() {
    LinkState link;
    InitGlobals(link);
    return link;
}

}  // namespace

Program::Program()
    : host_{InitialisedGlobals(), window_, port_, store_}, port_(store_), bindings_(new QObject(&window_)) {
    port_.setObjectName(ToQString(control::kSerialPort));
    BindEvents(window_, port_, host_, *bindings_);
    FeedLineListeners(host_, window_, recording_);
    BindRecordAction(window_, host_, recording_, *bindings_);
    KeepPortToolTip(window_.Control<QComboBox>(control::kPortNumber), store_);
    OnWindowCreated(host_);
}

Program::~Program() {
    delete bindings_;
    host_.listeners = {};
    StopRecording(recording_);
    FreeGlobals(host_.link);
}

int ProgramMain(int argc, char** argv) {
    QApplication application(argc, argv);
    Program program;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        program.window().FitInto(screen->availableGeometry());
    }
    program.window().show();
    QApplication::exec();
    return 0;
}
