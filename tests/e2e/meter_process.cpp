/*
 * Runs the simulated meter as a child process and learns where it listens from its single ready
 * line. Both constructors wait up to 5 s for "ready <where>"; the link constructor also requires
 * <where> to be that link. Stop sends a signal and falls back to kill.
 */
#include "tests/e2e/meter_process.h"

#include <QDeadlineTimer>
#include <csignal>

namespace {

constexpr int kStartMs = 5000;
constexpr int kStopMs = 3000;

}  // namespace

MeterProcess::MeterProcess(const QString& program, const QString& link, const QStringList& options)
    : MeterProcess(program, QStringList{"--link", link} + options) {
    // Ready only when the meter names the very link it was given.
    ready_ = ready_ && where_ == link;
}

MeterProcess::MeterProcess(const QString& program, const QStringList& args) {
    process_.start(program, args);
    if (!process_.waitForStarted(kStartMs)) return;
    QByteArray said;
    const QDeadlineTimer deadline(kStartMs);
    // One deadline for the whole wait, however many reads it takes.
    while (!said.contains('\n') && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        said += process_.readAllStandardOutput();
    }
    ready_ = said.startsWith("ready ") && said.endsWith("\n") && said.count('\n') == 1;
    if (ready_) where_ = QString::fromUtf8(said.mid(6, said.size() - 7));
}

MeterProcess::~MeterProcess() { Stop(SIGTERM); }

bool MeterProcess::Stop(int signal) {
    if (process_.state() == QProcess::NotRunning) return true;
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    // A process that outlives the signal by 3 s is killed, and Stop then returns false.
    if (process_.waitForFinished(kStopMs)) return true;
    process_.kill();
    process_.waitForFinished(kStopMs);
    return false;
}

std::string MeterProcess::Log() {
    // readAllStandardError consumes what it returns, so the log is kept by appending.
    log_ += process_.readAllStandardError().toStdString();
    return log_;
}
