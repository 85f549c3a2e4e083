#include <unistd.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "app/qt/ini_settings_store.h"
#include "app/qt/port_devices.h"
#include "app/reader/platform.h"
#include "app/reader/qt_serial_line.h"
#include "link/language.h"
#include "link/messages.h"
#include "link/number_texts.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void NoteStop(int) { stopRequested = 1; }

// n for "COMn" (any case), none for a device path.
std::optional<long long> ComNumber(const std::string& port) {
    if (port.size() < 4 || (port.compare(0, 3, "COM") != 0 && port.compare(0, 3, "com") != 0)) return std::nullopt;
    const std::optional<long long> n = IntegerOfText(port.substr(3));
    if (!n || *n < 1 || port.find_first_not_of("0123456789", 3) != std::string::npos) return std::nullopt;
    return n;
}

}  // namespace

std::unique_ptr<SerialLine> OpenLine(const std::string& port, int baudRate, std::string& problem) {
    std::string device = port;
    std::string name = port;
    if (const std::optional<long long> n = ComNumber(port)) {
        const IniSettingsStore store;
        const PortDevice found = DeviceForPort(static_cast<int>(*n), store, PresentSerialDevices());
        if (found.path.empty()) {
            problem = Say(Message::PortWithoutDevice, {{"port", port}, {"reason", found.problem}});
            return nullptr;
        }
        device = found.path;
        name = port + " (" + device + ")";
    }
    auto line = std::make_unique<QtSerialLine>(device, baudRate);
    if (!line->IsOpen()) {
        problem = Say(Message::PortDidNotOpen, {{"port", name}, {"reason", line->Problem()}});
        return nullptr;
    }
    return line;
}

LocalTime LocalTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(now.tv_nsec / 1'000'000),
                     static_cast<int>(local.tm_gmtoff / 60)};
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

// The arguments are the bytes typed, UTF-8 in a UTF-8 locale.
void StartUp(int& /*argc*/, char**& /*argv*/) {
    UseLanguage(LanguageOfEnvironment(std::getenv));
    // Qt SerialPort's waiting needs an application object, though no event loop runs.
    static int argc = 1;
    static char name[] = "qavn_meter";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void FlushToDisk(std::FILE* file) {
    std::fflush(file);
    fsync(fileno(file));
}
