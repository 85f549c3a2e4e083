#include "app/qt/qt_serial_port.h"

#include <QFileInfo>
#include <QStringEncoder>

#include "app/qt/port_devices.h"
#include "app/qt/text.h"
#include "link/number_texts.h"

namespace {

std::string OpenFailure(QSerialPort::SerialPortError error, const std::string& device) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return "the device does not exist; plug in the adapter, or pick another COM number.";
        case QSerialPort::PermissionError: {
            // Qt reports a device in use the same way; the file's access rights tell them apart.
            const QFileInfo file(ToQString(device));
            if (!file.isReadable() || !file.isWritable()) {
                return "permission denied; add your user to the dialout group and log in again.";
            }
            return "the device is in use by another program; close that program and connect again.";
        }
        case QSerialPort::UnsupportedOperationError:
            return "the device does not take these line settings; pick another baud rate.";
        default:
            return "the device could not be opened; check the adapter and its cable, then connect again.";
    }
}

}  // namespace

QtSerialPort::QtSerialPort(const SettingsStore& store) : store_(store) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::HandOnArrivedBytes);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::NoteError);
}

bool QtSerialPort::Open() {
    const std::string device = DeviceName();
    if (device.empty()) {
        const std::string port = "COM" + DecimalText(portNumber_);
        openError_ = "no serial device found for " + port + "; plug in a USB serial adapter, or map " + port +
                     " to a device under [Ports] in QAVN_30517.ini.";
        return false;
    }
    port_.setPortName(ToQString(device));
    port_.setBaudRate(baudRate_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (port_.open(QIODevice::ReadWrite)) {
        openError_.clear();
        return true;
    }
    openError_ = OpenFailure(port_.error(), device);
    return false;
}

void QtSerialPort::Close() {
    if (port_.isOpen()) port_.close();
}

void QtSerialPort::Send(std::span<const std::uint8_t> bytes) {
    Write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void QtSerialPort::SendText(std::string_view text) {
    QStringEncoder toGbk("GBK");
    const QByteArray bytes = toGbk.encode(ToQString(text));
    Write(bytes.constData(), bytes.size());
}

void QtSerialPort::Write(const char* data, qint64 size) {
    if (!port_.isOpen()) return;
    port_.write(data, size);
    // Out now rather than from the event loop, so a delay that follows holds
    // the answer back, not the request.
    port_.flush();
}

// While open, the device in use, even if the devices present have changed.
std::string QtSerialPort::DeviceName() const {
    if (port_.isOpen()) return ToUtf8(port_.portName());
    return DeviceForPort(portNumber_, store_, PresentSerialDevices());
}

void QtSerialPort::HandOnArrivedBytes() {
    const QByteArray bytes = port_.readAll();
    for (const char byte : bytes) emit byteReceived(static_cast<unsigned char>(byte));
}

// An unplugged adapter shows as a resource error or, once its line has been
// hung up, as reads that find nothing although the line said it had data.
void QtSerialPort::NoteError(QSerialPort::SerialPortError error) {
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !port_.isOpen()) return;
    port_.close();  // once: a gone device keeps reporting until closed
    emit deviceLost();
}
