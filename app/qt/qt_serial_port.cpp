#include "app/qt/qt_serial_port.h"

#include <QSocketNotifier>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/qt/port_devices.h"
#include "control/port_address.h"
#include "app/qt/text.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

std::string NotSerial(Message what) { return Say(what, {{"advice", Say(Message::MapAdvice)}}); }

// Why `device` cannot be opened as a serial line, judged before Qt tries:
// a missing path or one that is no character device. "" when worth trying.
std::string PathProblem(const std::string& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Say(Message::DeviceMissing);
        if (errno == EACCES) return Say(Message::FolderNotSearchable, {{"error", std::strerror(errno)}});
        return Say(Message::DeviceLookupFailed, {{"error", std::strerror(errno)}});
    }
    if (S_ISREG(info.st_mode)) return NotSerial(Message::NotSerialRegularFile);
    if (S_ISFIFO(info.st_mode)) return NotSerial(Message::NotSerialFifo);
    if (S_ISDIR(info.st_mode)) return NotSerial(Message::NotSerialFolder);
    if (S_ISSOCK(info.st_mode)) return NotSerial(Message::NotSerialSocket);
    if (!S_ISCHR(info.st_mode)) return NotSerial(Message::NotSerialOtherFile);
    return {};
}

// Why Qt could not open `device`, asking the system itself, since Qt's error
// kinds mix causes (a device in use and one not permitted are both a
// permission error).
std::string OpenFailure(const QSerialPort& port, const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case ENOENT:
                return Say(Message::DeviceMissing);
            case EACCES:
            case EPERM:
                return Say(geteuid() == 0 ? Message::PermissionDeniedAsRoot : Message::PermissionDenied);
            case EBUSY:
                return Say(Message::DeviceInUse);
            case ENXIO:
            case ENODEV:
                return Say(Message::NoHardware);
            default:
                return Say(Message::DeviceOpenFailed, {{"error", std::strerror(errno)}});
        }
    }
    const bool serialLine = isatty(fd) != 0;
    ::close(fd);
    if (!serialLine) return NotSerial(Message::NotSerialNoLineSettings);
    switch (port.error()) {
        case QSerialPort::PermissionError:
            // The system lets us open it, so it is Qt's lock on it that says another program has it.
            return Say(Message::DeviceInUse);
        case QSerialPort::UnsupportedOperationError:
            return Say(Message::LineSettingsRefused);
        default:
            return Say(Message::DeviceOpenFailed, {{"error", ToUtf8(port.errorString())}});
    }
}

}  // namespace

QtSerialPort::QtSerialPort(const SettingsStore& store) : store_(store) {
    connect(&port_, &QSerialPort::readyRead, this, &QtSerialPort::HandOnArrivedBytes);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::NoteError);
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, [this] { Listen(true); });
    connect(&network_, &QtTcpLine::bytesArrived, this, &QtSerialPort::bytesReceived);
    connect(&network_, &QtTcpLine::lost, this, &QtSerialPort::deviceLost);
}

bool QtSerialPort::Open() {
    const PortDevice device = DeviceForPort(portNumber_, store_, PresentSerialDevices());
    if (device.path.empty()) {
        openError_ = device.problem;
        return false;
    }
    // A COM number mapped to a network address opens a connection instead.
    if (IsNetworkPort(device.path)) {
        const std::optional<PortAddress> address = ParsePortAddress(device.path, openError_);
        if (address && network_.Open(*address, openError_)) openError_.clear();
        return network_.IsOpen();
    }
    openError_ = PathProblem(device.path);
    if (!openError_.empty()) return false;
    port_.setPortName(ToQString(device.path));
    port_.setBaudRate(baudRate_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (port_.open(QIODevice::ReadWrite)) {
        openError_.clear();
        return true;
    }
    openError_ = OpenFailure(port_, device.path);
    return false;
}

void QtSerialPort::Close() {
    Listen(true);
    if (port_.isOpen()) port_.close();
    if (network_.IsOpen()) network_.Close();
}

void QtSerialPort::Send(std::span<const std::uint8_t> bytes) {
    Write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void QtSerialPort::SendText(std::string_view text) {
    QStringEncoder toGbk("GBK");
    const QByteArray bytes = toGbk.encode(ToQString(text));
    if (network_.IsOpen()) {
        network_.WriteText(bytes);
        return;
    }
    Write(bytes.constData(), bytes.size());
}

void QtSerialPort::Write(const char* data, qint64 size) {
    if (network_.IsOpen()) {
        network_.Write(data, size);
        return;
    }
    if (!port_.isOpen()) return;
    port_.write(data, size);
    // Out now rather than from the event loop, so a delay that follows holds
    // the answer back, not the request.
    port_.flush();
}

// While open, the device in use, even if the devices present have changed.
std::string QtSerialPort::DeviceName() const {
    if (port_.isOpen()) return ToUtf8(port_.portName());
    return DeviceForPort(portNumber_, store_, PresentSerialDevices()).path;
}

void QtSerialPort::HandOnArrivedBytes() {
    emit bytesReceived(port_.readAll());
    emit arrivalHandedOn();
}

void QtSerialPort::Rest(int milliseconds) {
    if (milliseconds <= 0 || !port_.isOpen() || rest_.isActive()) return;
    Listen(false);
    rest_.start(milliseconds);
}

// The port reads the line when its descriptor's read notifier fires; with the
// notifier off the bytes wait in the system's buffer and wake no one. Once on
// again it fires at once for whatever came.
void QtSerialPort::Listen(bool listening) {
    if (listening) rest_.stop();
    if (!port_.isOpen()) return;
    for (QSocketNotifier* notifier : port_.findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == port_.handle()) {
            notifier->setEnabled(listening);
        }
    }
}

// An unplugged adapter shows as a resource error or, once its line has been
// hung up, as reads that find nothing although the line said it had data.
void QtSerialPort::NoteError(QSerialPort::SerialPortError error) {
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !port_.isOpen()) return;
    port_.close();  // once: a gone device keeps reporting until closed
    emit deviceLost();
}
