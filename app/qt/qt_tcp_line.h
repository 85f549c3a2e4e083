#pragma once
// The window's line over the network, for a COM number mapped to
// tcp://HOST:PORT or modbus-tcp://HOST:PORT: the bytes QtSerialPort would
// put on a serial line go over a QTcpSocket instead. Modbus TCP requests
// and replies are turned into RTU frames and back, so the window sees the
// same frames on both.
#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <cstdint>
#include <string>

#include "control/port_address.h"
#include "link/line_types.h"

class QtTcpLine : public QObject {
    Q_OBJECT
public:
    explicit QtTcpLine(QObject* parent = nullptr);

    // Connects, waiting a few seconds at most; false with why in `problem`.
    bool Open(const PortAddress& address, std::string& problem);
    void Close();
    bool IsOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // An RTU frame (or, on tcp://, any bytes) for the meter.
    void Write(const char* data, qint64 size);
    // Plain text: on Modbus TCP, which carries frames only, it is not sent.
    void WriteText(const QByteArray& text);

signals:
    void bytesArrived(const QByteArray& bytes);
    void lost();

private:
    void HandOnArrivedBytes();
    void NoteClosed();

    QTcpSocket socket_;
    NetworkFraming framing_ = NetworkFraming::Rtu;
    std::uint16_t transaction_ = 0;  // of the last request sent
    Bytes unframed_;                 // Modbus TCP bytes not yet taken as whole frames
    bool closing_ = false;           // our own Close, which is no lost line
};
