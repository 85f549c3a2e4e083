#pragma once
// A simulated meter (meter_sim) as a child process, listening on a link.
#include <QProcess>
#include <QStringList>
#include <string>

class MeterProcess {
public:
    // Starts `program` with --link `link` and `options`, and waits a few
    // seconds at most for its ready line.
    MeterProcess(const QString& program, const QString& link, const QStringList& options);
    // Starts `program` with `args` as they are (e.g. --tcp 127.0.0.1:0) and
    // waits the same for its ready line; Where() is what that line names.
    MeterProcess(const QString& program, const QStringList& args);
    // Stops it with SIGTERM if it still runs.
    ~MeterProcess();
    MeterProcess(const MeterProcess&) = delete;
    MeterProcess& operator=(const MeterProcess&) = delete;

    bool Ready() const { return ready_; }
    // "tcp://127.0.0.1:40123" for a meter on TCP; its link otherwise.
    QString Where() const { return where_; }
    // Sends `signal` to its process id and waits for it to end; true when it did.
    bool Stop(int signal);
    // What it has said on standard error so far.
    std::string Log();

private:
    QProcess process_;
    bool ready_ = false;
    QString where_;
    std::string log_;
};
