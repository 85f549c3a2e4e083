#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/reader/com_line.h"
#include "app/reader/platform.h"
#include "app/reader/tcp_line.h"
#include "app/win32/user_language.h"
#include "control/watch_limits.h"
#include "link/messages.h"
#include "link/number_texts.h"

namespace {

volatile LONG stopRequested = 0;

BOOL WINAPI NoteStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&stopRequested, 1);
    return TRUE;
}

}  // namespace

std::unique_ptr<SerialLine> OpenLine(const std::string& port, int baudRate, std::string& problem) {
    if (IsNetworkPort(port)) return OpenTcpLine(port, problem);
    // COM10 and above open only by their \\.\ name; it works for the others too.
    const std::string device = PortNameOf(port).kind == PortKind::Com ? "\\\\.\\" + port : port;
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

namespace {

OutputWrite FaultOf(int error) {
    if (error == ENOSPC) return {OutputFault::DiskFull, {}};
    return {OutputFault::Failed, std::strerror(error)};
}

std::wstring WideOf(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// The open file is no longer reachable by its path: removed, or another in its place.
bool NoLongerNamed(HANDLE held, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION heldInfo{};
    if (!GetFileInformationByHandle(held, &heldInfo) || heldInfo.nNumberOfLinks == 0) return true;
    const HANDLE named = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return true;
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    const bool same = GetFileInformationByHandle(named, &namedInfo) &&
                      namedInfo.dwVolumeSerialNumber == heldInfo.dwVolumeSerialNumber &&
                      namedInfo.nFileIndexHigh == heldInfo.nFileIndexHigh &&
                      namedInfo.nFileIndexLow == heldInfo.nFileIndexLow;
    CloseHandle(named);
    return !same;
}

}  // namespace

OutputWrite AppendWhole(std::FILE* file, const std::string& path, std::string_view text) {
    if (std::fflush(file) != 0) return FaultOf(errno);
    const int fd = _fileno(file);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
    if (regular && !path.empty() && NoLongerNamed(handle, path)) return {OutputFault::Removed, {}};
    const long long before = regular ? _filelengthi64(fd) : 0;
    const auto cutBack = [&](int error) {
        if (regular) (void)_chsize_s(fd, before);
        return FaultOf(error);
    };
    for (size_t done = 0; done < text.size();) {
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n < 0) return cutBack(errno);
        if (n == 0) return cutBack(ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (regular && _commit(fd) != 0) return cutBack(errno);
    return {};
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}
