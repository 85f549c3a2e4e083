#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>

#include "app/qt/ini_settings_store.h"
#include "app/qt/port_devices.h"
#include "app/reader/platform.h"
#include "app/reader/tcp_line.h"
#include "app/reader/qt_serial_line.h"
#include "control/watch_limits.h"
#include "messages/language.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void NoteStop(int) { stopRequested = 1; }

// Why `device` is no serial line, before Qt is asked: Qt takes a file or a
// pipe for a missing device and a device without line settings for wrong ones.
std::optional<std::string> NotASerialLine(const std::string& device) {
    struct stat named {};
    if (stat(device.c_str(), &named) != 0) return std::nullopt;  // Qt says why it does not open
    if (S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode) || S_ISDIR(named.st_mode)) {
        return Say(Message::ReaderNotADevice);
    }
    if (!S_ISCHR(named.st_mode)) return std::nullopt;
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const bool terminal = isatty(fd) != 0;
    close(fd);
    if (!terminal) return Say(Message::ReaderNotASerialDevice);
    return std::nullopt;
}

}  // namespace

namespace {

// The device PORT names (COMn through the settings), and the name to say it by; false, with the problem said,
// when it names none or one that is no serial line. A network address is left in `device` for the caller.
bool DeviceOfPort(const std::string& port, std::string& device, std::string& name, std::string& problem) {
    device = port;
    name = port;
    if (const PortName named = PortNameOf(port); named.kind == PortKind::Com) {
        const IniSettingsStore store;
        const PortDevice found = DeviceForPort(named.comNumber, store, PresentSerialDevices());
        if (found.path.empty()) {
            problem = Say(Message::PortWithoutDevice, {{"port", port}, {"reason", found.problem}});
            return false;
        }
        device = found.path;
        name = port + " (" + device + ")";
        if (IsNetworkPort(device)) return true;
    }
    if (const std::optional<std::string> reason = NotASerialLine(device)) {
        problem = Say(Message::PortDidNotOpen, {{"port", name}, {"reason", *reason}});
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SerialLine> OpenLine(const std::string& port, int baudRate, std::string& problem) {
    if (IsNetworkPort(port)) return OpenTcpLine(port, problem);
    std::string device, name;
    if (!DeviceOfPort(port, device, name, problem)) return nullptr;
    if (IsNetworkPort(device)) return OpenTcpLine(device, problem);
    auto line = std::make_unique<QtSerialLine>(device, baudRate);
    if (!line->IsOpen()) {
        problem = Say(Message::PortDidNotOpen, {{"port", name}, {"reason", line->Problem()}});
        return nullptr;
    }
    return line;
}

std::unique_ptr<ListeningLine> OpenListeningLine(const std::string& port, int baudRate, std::string& problem) {
    std::string device, name;
    if (!DeviceOfPort(port, device, name, problem)) return nullptr;
    if (IsNetworkPort(device)) {
        problem = Say(Message::PortDidNotOpen, {{"port", name}, {"reason", Say(Message::ListenNeedsSerialLine)}});
        return nullptr;
    }
    auto line = std::make_unique<QtListeningLine>(device, baudRate);
    if (!line->IsOpen()) {
        problem = Say(Message::PortDidNotOpen, {{"port", name}, {"reason", line->Problem()}});
        return nullptr;
    }
    return line;
}

void WatchForStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopRequested != 0; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");  // "DEVICE:INODE"
    struct stat opened {};
    if (stream == nullptr || fstat(STDERR_FILENO, &opened) != 0) return false;
    return std::string(stream) == std::to_string(opened.st_dev) + ":" + std::to_string(opened.st_ino);
}

// The arguments are the bytes typed, UTF-8 in a UTF-8 locale.
void StartUp(int& /*argc*/, char**& /*argv*/) {
    UseLanguage(LanguageOfEnvironment(std::getenv));
    // A closed pipe (`| head`) is a failed write that is said, not a silent end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt SerialPort's waiting needs an application object, though no event loop runs.
    static int argc = 1;
    static char name[] = "qavn_meter";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}
