#include "app/qt/qt_tcp_line.h"

#include <utility>

#include "app/qt/text.h"
#include "messages/messages.h"
#include "link/modbus_tcp_frames.h"
#include "link/number_texts.h"

namespace {

// A host that says nothing at all is given up on after this long.
constexpr int kConnectTimeoutMs = 3000;
// The most the socket holds, and so hands on at once: some forty read
// replies. A peer that sends without pause is then read a bounded amount per
// turn of the event loop, between the window's other events, and memory
// stays flat.
constexpr qint64 kMostHeld = 4096;

}  // namespace

QtTcpLine::QtTcpLine(QObject* parent) : QObject(parent) {
    socket_.setReadBufferSize(kMostHeld);
    connect(&socket_, &QTcpSocket::readyRead, this, &QtTcpLine::HandOnArrivedBytes);
    connect(&socket_, &QTcpSocket::disconnected, this, &QtTcpLine::NoteClosed);
}

bool QtTcpLine::Open(const PortAddress& address, std::string& problem) {
    framing_ = address.framing;
    unframed_.clear();
    closing_ = false;
    socket_.connectToHost(ToQString(address.host), static_cast<quint16>(address.port));
    if (socket_.waitForConnected(kConnectTimeoutMs)) {
        // Requests are written whole; holding one back to fill a segment only delays it.
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    const std::string reason = socket_.error() == QAbstractSocket::SocketTimeoutError
                                   ? Say(Message::ConnectTimedOut, {{"ms", DecimalText(kConnectTimeoutMs)}})
                                   : ToUtf8(socket_.errorString());
    problem = socket_.error() == QAbstractSocket::HostNotFoundError
                  ? Say(Message::HostNotFound, {{"host", address.host}, {"reason", reason}})
                  : Say(Message::HostDidNotConnect,
                        {{"host", address.host}, {"port", DecimalText(address.port)}, {"reason", reason}});
    closing_ = true;
    socket_.abort();
    return false;
}

void QtTcpLine::Close() {
    closing_ = true;
    socket_.abort();
}

void QtTcpLine::Write(const char* data, qint64 size) {
    if (!IsOpen()) return;
    Bytes frame(data, data + size);
    if (framing_ == NetworkFraming::ModbusTcp) frame = MbapRequestOf(frame, ++transaction_);
    socket_.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
    socket_.flush();
}

void QtTcpLine::WriteText(const QByteArray& text) {
    if (framing_ == NetworkFraming::ModbusTcp) return;
    Write(text.constData(), text.size());
}

void QtTcpLine::HandOnArrivedBytes() {
    const QByteArray bytes = socket_.readAll();
    if (framing_ == NetworkFraming::Rtu) {
        emit bytesArrived(bytes);
        return;
    }
    unframed_.insert(unframed_.end(), bytes.begin(), bytes.end());
    Bytes frames;
    TakeRtuReplies(unframed_, transaction_, frames);
    if (!frames.empty()) {
        emit bytesArrived(
            QByteArray(reinterpret_cast<const char*>(frames.data()), static_cast<qsizetype>(frames.size())));
    }
}

void QtTcpLine::NoteClosed() {
    if (std::exchange(closing_, true)) return;
    emit lost();
}
