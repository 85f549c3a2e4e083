/*
 * Ties the window's record action to starting and stopping a recording, and shows the recording's
 * state. BindRecordAction connects the action's trigger to OnRecordTriggered. That handler stops a
 * running recording, or asks for a file and passes it to RecordTo. Both the stop path and RecordTo
 * end in ShowRecording, which puts the caption on the action and the status line in the trend
 * window.
 */
#include "app/qt/recording_menu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/output_files/system_output_files.h"
#include "app/local_clock/local_clock.h"
#include "app/qt/qt_window.h"
#include "app/qt/text.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_window.h"
#include "control/file_names.h"
#include "control/shown_recording.h"

namespace {

QAction& RecordAction(QtWindow& window) {
    // Looks only among the window's direct children by object name; the dereference requires that
    // the action exists.
    return *window.findChild<QAction*>(QStringLiteral("recordAction"), Qt::FindDirectChildrenOnly);
}

// The file and the split chosen: the split is one of the dialog's file types.
struct RecordingChoice {
    QString path;
    SplitBy split = SplitBy::None;
};

RecordingChoice AskForFile(QWidget* parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = ToQString(RecordingFileName(LocalTimeNow()));
    // The file types come from SplitChoices, one per line, and the first is preselected.
    const QStringList types = ToQString(SplitChoices()).split(QLatin1Char('\n'));
    QString chosenType = types.front();
    RecordingChoice choice;
    choice.path =
        QFileDialog::getSaveFileName(parent, Said(Message::StartRecordingTitle), QDir(folder).filePath(name),
                                     types.join(QStringLiteral(";;")), &chosenType,
                                     QFileDialog::DontConfirmOverwrite);  // an existing recording is appended to
    // The type left chosen maps to its split by its position in the list.
    choice.split = SplitOfChoice(static_cast<int>(types.indexOf(chosenType)));
    return choice;
}

void OnRecordTriggered(QtWindow& window, Host& host, Recording& recording) {
    if (IsRecording(recording)) {
        StopShownRecording(host, recording);
        ShowRecording(window, recording);
        return;
    }
    const RecordingChoice choice = AskForFile(&TrendWindowOf(window));
    // An empty path means the dialog was cancelled, and nothing changes.
    if (choice.path.isEmpty()) return;
    const std::string reason =
        RecordTo(window, host, recording, ToUtf8(QDir::toNativeSeparators(choice.path)), choice.split);
    // A non-empty reason means the start failed; the warning is shown over the main window.
    if (!reason.empty()) QMessageBox::warning(&window, Said(Message::StartRecordingTitle), ToQString(reason));
}

}  // namespace

void BindRecordAction(QtWindow& window, Host& host, Recording& recording, QObject& bindings) {
    // The connection belongs to bindings and ends when that object is destroyed. The lambda
    // captures references, which must stay valid until then.
    QObject::connect(&RecordAction(window), &QAction::triggered, &bindings,
                     [&window, &host, &recording] { OnRecordTriggered(window, host, recording); });
    // Shows the current state at once, so the caption is right before the first trigger.
    ShowRecording(window, recording);
}

std::string RecordTo(QtWindow& window, Host& host, Recording& recording, const std::string& path, SplitBy split) {
    std::string reason = StartShownRecording(host, recording, SystemOutputFiles(), path, split, LocalTimeNow());
    // The state is shown whether or not the start succeeded.
    ShowRecording(window, recording);
    return reason;
}

void ShowRecording(QtWindow& window, const Recording& recording) {
    RecordAction(window).setText(ToQString(RecordActionCaption(recording)));
    TrendWindowOf(window).ShowRecordingStatus(ToQString(RecordingStatus(recording)));
}
