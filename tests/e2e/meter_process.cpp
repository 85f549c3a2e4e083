#include "tests/e2e/meter_process.h"

#include <QDeadlineTimer>
#include <csignal>

namespace {

constexpr int kStartMs = 5000;
constexpr int kStopMs = 3000;

}  // namespace

MeterProcess::MeterProcess(const QString& program, const QString& link, const QStringList& options) {
    process_.start(program, QStringList{"--link", link} + options);
    if (!process_.waitForStarted(kStartMs)) return;
    const QByteArray expected = "ready " + link.toUtf8() + "\n";
    QByteArray said;
    const QDeadlineTimer deadline(kStartMs);
    while (!said.contains('\n') && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        said += process_.readAllStandardOutput();
    }
    ready_ = said == expected;
}

MeterProcess::~MeterProcess() { Stop(SIGTERM); }

bool MeterProcess::Stop(int signal) {
    if (process_.state() == QProcess::NotRunning) return true;
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (process_.waitForFinished(kStopMs)) return true;
    process_.kill();
    process_.waitForFinished(kStopMs);
    return false;
}

std::string MeterProcess::Log() {
    log_ += process_.readAllStandardError().toStdString();
    return log_;
}
