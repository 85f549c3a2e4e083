#pragma once
// The serial line on QSerialPort: 8 data bits, no parity, one stop bit, no
// flow control. Raises one bytesReceived per arrival, its bytes in order, and
// deviceLost once when the open port's device goes away.
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include "app/qt/qt_tcp_line.h"
#include "interfaces/serial_port.h"
#include "link/baud_rates.h"

class SettingsStore;

class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT
public:
    // The store tells which device a COM number opens (port_devices.h).
    explicit QtSerialPort(const SettingsStore& store);

    void SetPortNumber(int portNumber) override { portNumber_ = portNumber; }
    void SetBaudRate(int baudRate) override { baudRate_ = baudRate; }
    bool Open() override;
    void Close() override;
    void Send(std::span<const std::uint8_t> bytes) override;
    void SendText(std::string_view text) override;
    std::string DeviceName() const override;
    std::string OpenError() const override { return openError_; }

    // Leaves the serial line unread for that long, the rest of an answer
    // being on the wire, so that it comes in one wake-up rather than a few
    // bytes at a time. Once ended, what came meanwhile is handed on as usual.
    void Rest(int milliseconds);

signals:
    void bytesReceived(const QByteArray& bytes);
    // The bytes of one arrival have all been handed on.
    void arrivalHandedOn();
    void deviceLost();

private:
    void Write(const char* data, qint64 size);
    void HandOnArrivedBytes();
    void NoteError(QSerialPort::SerialPortError error);
    void Listen(bool listening);

    const SettingsStore& store_;
    QSerialPort port_;
    QTimer rest_;
    QtTcpLine network_;  // in place of port_ for a COM number mapped to tcp:// or modbus-tcp://
    int portNumber_ = 1;
    int baudRate_ = kDefaultBaudRate;
    std::string openError_;
};
