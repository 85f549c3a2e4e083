#pragma once
// Real servers for the publisher's tests, each started on a free loopback
// port with its own configuration and data in a temporary folder, waited
// for until it accepts connections, and stopped by its own process id.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

// A loopback TCP port that nothing listened on a moment ago.
int FreePort();
// True once 127.0.0.1:port accepts a connection, false after `milliseconds`.
bool AcceptsConnections(int port, int milliseconds = 10000);

// A child process stopped by its own id when it goes out of scope.
class ServerProcess {
public:
    ServerProcess(const QString& program, const QStringList& arguments);
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // SIGTERM, then SIGKILL if it does not end within a few seconds.
    void Stop();
    bool Running() const { return process_.state() == QProcess::Running; }
    std::string Log();

private:
    QProcess process_;
};

// mosquitto with a password file (user "meter", password kPassword), and
// when asked a second, TLS listener whose certificate a CA made here signed
// for the name "localhost".
class Broker {
public:
    static constexpr const char* kUser = "meter";
    static constexpr const char* kPassword = "pass word:1";

    explicit Broker(bool withTls = false);
    bool Start();  // again after Stop: the same ports and configuration
    void Stop() { process_.reset(); }

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    QString caFile() const { return dir_.filePath("ca.pem"); }
    QString Path(const char* name) const { return dir_.filePath(name); }
    std::string Log() { return process_ ? process_->Log() : std::string(); }

private:
    QTemporaryDir dir_;
    int port_ = 0, tlsPort_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

// Runs a program to its end (at most `milliseconds`); its exit status, or -1.
int RunToEnd(const QString& program, const QStringList& arguments, std::string* output = nullptr,
             int milliseconds = 20000);

struct HttpAnswer {
    int status = 0;  // 0: no answer
    std::string body;
};
// One HTTP/1.1 request to 127.0.0.1:port.
HttpAnswer Http(int port, const std::string& method, const std::string& target, const std::string& body = {});

// influxd (1.x) with its own folders and ports.
class Influx {
public:
    Influx();
    bool Ready() const { return ready_; }
    int httpPort() const { return httpPort_; }
    std::string Log() { return process_ ? process_->Log() : std::string(); }

private:
    QTemporaryDir dir_;
    int httpPort_ = 0;
    bool ready_ = false;
    std::unique_ptr<ServerProcess> process_;
};
