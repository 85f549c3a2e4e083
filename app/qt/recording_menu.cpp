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
#include "control/connection.h"
#include "control/host.h"
#include "control/reading_csv.h"
#include "control/recording.h"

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
        StopRecording(recording);
        ShowRecording(host, window, recording);
        ShowLampState(host);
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
    ShowRecording(host, window, recording);
}

std::string RecordTo(QtWindow& window, Host& host, Recording& recording, const std::string& path) {
    const LinkState& link = host.link;
    const std::string reason =
        StartRecording(recording, path, CsvHeader({link.unitTable, link.decimalsTable, link.remarkTable}));
    ShowRecording(host, window, recording);
    ShowLampState(host);
    return reason;
}

void ShowRecording(Host& host, QtWindow& window, const Recording& recording) {
    host.link.recordingNote = RecordingNote(recording);
    RecordAction(window).setText(ToQString(RecordActionCaption(recording)));
    TrendWindowOf(window).ShowRecordingStatus(ToQString(RecordingStatus(recording)));
}
