#include "tests/publish/servers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

bool WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

// The port is freed again when server is destroyed on return, so another process could take it
// before the caller binds it; 0 means listening failed.
int FreePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    return server.serverPort();
}

bool AcceptsConnections(int port, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        // Each try uses a new socket and may wait 200 ms, so a call can run past the deadline by
        // about that much.
        if (socket.waitForConnected(200)) return true;
        // Refused at once while the server starts: look again shortly.
        QThread::msleep(20);
    }
    return false;
}

ServerProcess::ServerProcess(const QString& program, const QStringList& arguments) {
    // Merged channels let Log return standard output and error together; a failed start is not
    // reported here, Running tells it later.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    process_.waitForStarted(5000);
}

void ServerProcess::Stop() {
    // At most about 10 seconds: 5 for SIGTERM to end the server, then 5 more after SIGKILL.
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(5000)) {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(5000);
    }
}

std::string ServerProcess::Log() { return process_.readAll().toStdString(); }

int RunToEnd(const QString& program, const QStringList& arguments, std::string* output, int milliseconds) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout and a failed start give -1 without touching output; a crash fills output and still
    // gives -1.
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output) *output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Broker::Broker(bool withTls) {
    // Ports are chosen once here, so Start after Stop listens on the same ones.
    port_ = FreePort();
    // per_listener_settings false lets the password file and allow_anonymous false cover every
    // listener, the TLS one included.
    const passwd* me = ::getpwuid(::getuid());
    // As root, mosquitto would drop to its own user, who cannot read our folder.
    QByteArray config = "user " + QByteArray(me ? me->pw_name : "root") +
                        "\nper_listener_settings false\nallow_anonymous false\npersistence false\n"
                        "password_file " +
                        Path("passwd").toUtf8() + "\nlistener " + QByteArray::number(port_) + " 127.0.0.1\n";
    RunToEnd("mosquitto_passwd", {"-b", "-c", Path("passwd"), kUser, kPassword});
    if (withTls) {
        tlsPort_ = FreePort();
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        RunToEnd("openssl", QStringList{"req", "-x509"} + ec +
                                QStringList{"-keyout", Path("ca.key"), "-out", caFile(), "-days", "2", "-subj",
                                            "/CN=qavn test CA"});
        RunToEnd("openssl",
                 QStringList{"req"} + ec +
                     QStringList{"-keyout", Path("server.key"), "-out", Path("server.csr"), "-subj", "/CN=localhost"});
        WriteFile(Path("server.ext"), "subjectAltName=DNS:localhost\n");
        // The CA signs the server certificate with a subjectAltName of localhost from server.ext,
        // because TLS clients check the host name against that extension; -CAcreateserial makes
        // the serial file on first use.
        RunToEnd("openssl",
                 {"x509", "-req", "-in", Path("server.csr"), "-CA", caFile(), "-CAkey", Path("ca.key"),
                  "-CAcreateserial", "-out", Path("server.pem"), "-days", "2", "-extfile", Path("server.ext")});
        config += "listener " + QByteArray::number(tlsPort_) + " 127.0.0.1\ncafile " + caFile().toUtf8() +
                  "\ncertfile " + Path("server.pem").toUtf8() + "\nkeyfile " + Path("server.key").toUtf8() + "\n";
    }
    WriteFile(Path("mosquitto.conf"), config);
}

bool Broker::Start() {
    process_ = std::make_unique<ServerProcess>("mosquitto", QStringList{"-c", Path("mosquitto.conf")});
    return AcceptsConnections(port_) && (tlsPort_ == 0 || AcceptsConnections(tlsPort_));
}

HttpAnswer Http(int port, const std::string& method, const std::string& target, const std::string& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000)) return {};
    // Connection: close makes the server end the connection after its answer, which ends the read
    // loop below before the 10 s deadline.
    const std::string request =
        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    socket.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray answer;
    const QDeadlineTimer deadline(10000);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    HttpAnswer parsed;
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.") || headerEnd < 0) return parsed;
    // In a status line such as HTTP/1.1 204 No Content, the three characters from offset 9 are
    // 204.
    parsed.status = answer.mid(9, 3).toInt();
    const QByteArray headers = answer.left(headerEnd).toLower();
    QByteArray content = answer.mid(headerEnd + 4);
    if (headers.contains("transfer-encoding: chunked")) {
        QByteArray joined;
        // Each chunk is a hexadecimal size line, that many bytes, then CRLF; size 0 or an
        // unreadable size ends the body. For chunks 5 hello then 0: size 5 takes hello and at
        // jumps to 10, where 0 stops.
        for (qsizetype at = 0;;) {
            const qsizetype lineEnd = content.indexOf("\r\n", at);
            if (lineEnd < 0) break;
            const int size = content.mid(at, lineEnd - at).toInt(nullptr, 16);
            if (size == 0) break;
            joined += content.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        content = joined;
    }
    parsed.body = content.toStdString();
    return parsed;
}

Influx::Influx() {
    httpPort_ = FreePort();
    const int rpcPort = FreePort();
    const QByteArray d = dir_.path().toUtf8();
    const QByteArray config = "reporting-disabled = true\nbind-address = \"127.0.0.1:" + QByteArray::number(rpcPort) +
                              "\"\n[meta]\n  dir = \"" + d + "/meta\"\n[data]\n  dir = \"" + d +
                              "/data\"\n  wal-dir = \"" + d +
                              "/wal\"\n[http]\n  enabled = true\n  bind-address = "
                              "\"127.0.0.1:" +
                              QByteArray::number(httpPort_) +
                              "\"\n  log-enabled = false\n[monitor]\n  store-enabled = false\n[subscriber]\n"
                              "  enabled = false\n[continuous_queries]\n  enabled = false\n";
    WriteFile(dir_.filePath("influxdb.conf"), config);
    process_ = std::make_unique<ServerProcess>("influxd", QStringList{"-config", dir_.filePath("influxdb.conf")});
    const QDeadlineTimer deadline(30000);
    // Tries until /ping answers 204, the process exits or 30 s pass, each try first waiting up to
    // a second for the port; ready_ stays false on failure.
    while (!ready_ && !deadline.hasExpired() && process_->Running()) {
        ready_ = AcceptsConnections(httpPort_, 1000) && Http(httpPort_, "GET", "/ping").status == 204;
    }
}
