#include "app/qt/recording_menu.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/qt/qt_window.h"
#include "app/qt/text.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_window.h"
#include "control/shown_recording.h"

namespace {

QAction& RecordAction(QtWindow& window) {
    return *window.findChild<QAction*>(QStringLiteral("recordAction"), Qt::FindDirectChildrenOnly);
}

QString AskForFile(QWidget* parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("'qavn_'yyyyMMdd_HHmmss'.csv'"));
    return QFileDialog::getSaveFileName(parent, Said(Message::StartRecordingTitle), QDir(folder).filePath(name),
                                        Said(Message::CsvFileFilter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);  // an existing recording is appended to
}

void OnRecordTriggered(QtWindow& window, Host& host, Recording& recording) {
    if (IsRecording(recording)) {
        StopShownRecording(host, recording);
        ShowRecording(window, recording);
        return;
    }
    const QString path = AskForFile(&TrendWindowOf(window));
    if (path.isEmpty()) return;
    const std::string reason = RecordTo(window, host, recording, ToUtf8(QDir::toNativeSeparators(path)));
    if (!reason.empty()) QMessageBox::warning(&window, Said(Message::StartRecordingTitle), ToQString(reason));
}

}  // namespace

void BindRecordAction(QtWindow& window, Host& host, Recording& recording, QObject& bindings) {
    QObject::connect(&RecordAction(window), &QAction::triggered, &bindings,
                     [&window, &host, &recording] { OnRecordTriggered(window, host, recording); });
    ShowRecording(window, recording);
}

std::string RecordTo(QtWindow& window, Host& host, Recording& recording, const std::string& path) {
    std::string reason = StartShownRecording(host, recording, path);
    ShowRecording(window, recording);
    return reason;
}

void ShowRecording(QtWindow& window, const Recording& recording) {
    RecordAction(window).setText(ToQString(RecordActionCaption(recording)));
    TrendWindowOf(window).ShowRecordingStatus(ToQString(RecordingStatus(recording)));
}
