#include "app/reader/qt_serial_line.h"

#include <QFileInfo>
#include <chrono>
#include <sys/prctl.h>
#include <thread>

#include "messages/messages.h"

namespace {

// A device that went away shows as one of these; a timeout does not.
bool IsLoss(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
           error == QSerialPort::NotOpenError;
}

std::string OpenFailure(const QSerialPort& port, const std::string& device) {
    switch (port.error()) {
        case QSerialPort::DeviceNotFoundError:
            return Say(Message::ReaderDeviceMissing);
        case QSerialPort::PermissionError: {
            // Qt reports a device in use the same way; the file's access rights tell them apart.
            const QFileInfo file(QString::fromStdString(device));
            if (!file.isReadable() || !file.isWritable()) {
                return Say(Message::ReaderPermissionDenied);
            }
            return Say(Message::ReaderDeviceInUse);
        }
        case QSerialPort::UnsupportedOperationError:
            return Say(Message::ReaderLineSettingsRefused);
        default:
            return Say(Message::ReaderOpenFailed, {{"error", port.errorString().toStdString()}});
    }
}

}  // namespace

QtSerialLine::QtSerialLine(const std::string& device, int baudRate) {
    // A rest is as short as a frame gap, 0.3 ms at 115200 bit/s: the system's
    // default 50 us of leeway on every wake-up would add a sixth to it.
    prctl(PR_SET_TIMERSLACK, 1UL);
    port_.setPortName(QString::fromStdString(device));
    if (!port_.open(QIODevice::ReadWrite)) {
        problem_ = OpenFailure(port_, device);
        return;
    }
    const bool set = port_.setBaudRate(baudRate) && port_.setDataBits(QSerialPort::Data8) &&
                     port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
                     port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        problem_ = OpenFailure(port_, device);
        port_.close();
    }
}

bool QtSerialLine::Lost() const { return !port_.isOpen() || IsLoss(port_.error()); }

bool QtSerialLine::Send(std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (port_.write(reinterpret_cast<const char*>(bytes.data()), size) != size) return false;
    port_.flush();  // an 8-byte request nearly always goes out here, without a wait
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(1000) && Lost()) return false;
    }
    return !Lost();
}

bool QtSerialLine::Receive(std::vector<std::uint8_t>& into, int timeoutMs) {
    if (port_.bytesAvailable() == 0 && timeoutMs > 0) port_.waitForReadyRead(timeoutMs);
    if (Lost()) return false;
    const QByteArray bytes = port_.readAll();
    into.insert(into.end(), bytes.begin(), bytes.end());
    return true;
}

void QtSerialLine::Discard() {
    port_.readAll();
    port_.clear(QSerialPort::Input);
}

// The system keeps what arrives meanwhile; Qt reads it at the next Receive.
void QtSerialLine::Rest(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

std::chrono::microseconds QtSerialLine::Now() const { return SteadyClockNow(); }
