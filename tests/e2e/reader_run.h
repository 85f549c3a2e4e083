#pragma once
// The console reader run to its end as a child process; standard input and
// the terminal play no part.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

struct Finished {
    int status = -1;  // -1: it crashed or did not end in time
    std::string out, err;
};

inline Finished RunToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& environment,
                         int milliseconds = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    Finished run;
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
