#include "app/reader/qt_serial_line.h"

#include <algorithm>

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

// Opens `port` in `mode` with the line's settings; "" once open, else why not.
std::string OpenPort(QSerialPort& port, const std::string& device, int baudRate, QIODevice::OpenMode mode) {
    port.setPortName(QString::fromStdString(device));
    if (!port.open(mode)) return OpenFailure(port, device);
    const bool set = port.setBaudRate(baudRate) && port.setDataBits(QSerialPort::Data8) &&
                     port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                     port.setFlowControl(QSerialPort::NoFlowControl);
    if (set) return {};
    std::string problem = OpenFailure(port, device);
    port.close();
    return problem;
}

// Hands out what has come, after waiting up to timeoutMs for something; false when the device went away.
bool ReceiveFrom(QSerialPort& port, std::vector<std::uint8_t>& into, int timeoutMs) {
    // Even without waiting, ask the system: Qt's own buffer fills only when asked, and bytes left with the system
    // would be taken for the line's silence.
    if (port.bytesAvailable() == 0) port.waitForReadyRead(std::max(timeoutMs, 0));
    if (!port.isOpen() || IsLoss(port.error())) return false;
    const QByteArray bytes = port.readAll();
    into.insert(into.end(), bytes.begin(), bytes.end());
    return true;
}

}  // namespace

QtSerialLine::QtSerialLine(const std::string& device, int baudRate) {
    // A rest is as short as a frame gap, 0.3 ms at 115200 bit/s: the system's
    // default 50 us of leeway on every wake-up would add a sixth to it.
    prctl(PR_SET_TIMERSLACK, 1UL);
    problem_ = OpenPort(port_, device, baudRate, QIODevice::ReadWrite);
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
    return ReceiveFrom(port_, into, timeoutMs);
}

void QtSerialLine::Discard() {
    port_.readAll();
    port_.clear(QSerialPort::Input);
}

// The system keeps what arrives meanwhile; Qt reads it at the next Receive.
void QtSerialLine::Rest(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

std::chrono::microseconds QtSerialLine::Now() const { return SteadyClockNow(); }

QtListeningLine::QtListeningLine(const std::string& device, int baudRate) {
    problem_ = OpenPort(port_, device, baudRate, QIODevice::ReadOnly);
    if (!port_.isOpen()) return;
    // An RS-485 adapter that turns its driver on with RTS would talk over the line it is only to hear. A line
    // without the signal (a pseudo-terminal) refuses, which is no fault.
    port_.setRequestToSend(false);
    port_.clearError();
}

bool QtListeningLine::Receive(std::vector<std::uint8_t>& into, int timeoutMs) {
    return ReceiveFrom(port_, into, timeoutMs);
}

// The system keeps what arrives meanwhile; Qt reads it at the next Receive.
void QtListeningLine::Rest(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

std::chrono::microseconds QtListeningLine::Now() const { return SteadyClockNow(); }
