#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>

#include "app/reader/com_line.h"
#include "app/reader/platform.h"
#include "app/reader/tcp_line.h"
#include "app/win32/user_language.h"
#include "link/messages.h"
#include "link/number_texts.h"

namespace {

volatile LONG stopRequested = 0;

BOOL WINAPI NoteStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&stopRequested, 1);
    return TRUE;
}

bool IsComName(const std::string& port) {
    return port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0) &&
           port.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

std::unique_ptr<SerialLine> OpenLine(const std::string& port, int baudRate, std::string& problem) {
    if (IsNetworkPort(port)) return OpenTcpLine(port, problem);
    // COM10 and above open only by their \\.\ name; it works for the others too.
    const std::string device = IsComName(port) ? "\\\\.\\" + port : port;
    auto line = std::make_unique<ComLine>(device, baudRate);
    if (!line->IsOpen()) {
        problem = Say(Message::PortDidNotOpen, {{"port", port}, {"reason", line->Problem()}});
        return nullptr;
    }
    return line;
}

LocalTime LocalTimeNow() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    long bias = zone.Bias;  // minutes to add to local time to get UTC
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    return LocalTime{local.wYear,   local.wMonth,  local.wDay,          local.wHour,
                     local.wMinute, local.wSecond, local.wMilliseconds, static_cast<int>(-bias)};
}

void WatchForStopSignals() { SetConsoleCtrlHandler(NoteStop, TRUE); }

bool StopRequested() { return InterlockedCompareExchange(&stopRequested, 0, 0) != 0; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void StartUp() {
    UseLanguage(UserLanguage());
    SetConsoleOutputCP(CP_UTF8);
    // Line ends exactly as written, the same bytes as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void FlushToDisk(std::FILE* file) {
    std::fflush(file);
    _commit(_fileno(file));
}
