// The window's network line against a peer on the loopback that sends
// without pause: the line hands the bytes on a bounded amount at a time.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/qt/qt_tcp_line.h"

namespace {

// Keeps the connection it takes full: a new 64 KiB block each time the last has gone out.
class FloodingServer : public QObject {
public:
    FloodingServer() : block_(64 * 1024, '\x55') {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            peer_.reset(server_.nextPendingConnection());
            connect(peer_.get(), &QTcpSocket::bytesWritten, this, [this] { Fill(); });
            Fill();
        });
    }
    int Port() const { return server_.serverPort(); }

private:
    void Fill() {
        if (peer_ && peer_->bytesToWrite() < block_.size()) peer_->write(block_);
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> peer_;
    QByteArray block_;
};

TEST(QtTcpLine, APeerThatSendsWithoutPauseIsHandedOnABoundedAmountAtATime) {
    for (NetworkFraming framing : {NetworkFraming::Rtu, NetworkFraming::ModbusTcp}) {
        FloodingServer server;
        QtTcpLine line;
        qsizetype most = 0;
        long long total = 0;
        QObject::connect(&line, &QtTcpLine::bytesArrived, [&](const QByteArray& bytes) {
            most = std::max(most, bytes.size());
            total += bytes.size();
        });
        std::string problem;
        ASSERT_TRUE(line.Open({framing, "127.0.0.1", server.Port()}, problem)) << problem;
        const QDeadlineTimer deadline(20000);
        while (total < 4'000'000 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_GE(total, 4'000'000);
        // What the socket holds, and on Modbus TCP a frame's worth held over from before.
        EXPECT_LE(most, 4096 + 6 + 254);
        line.Close();
    }
}

}  // namespace
