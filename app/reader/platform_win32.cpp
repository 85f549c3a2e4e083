#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/reader/com_line.h"
#include "app/reader/console_text.h"
#include "app/reader/platform.h"
#include "app/reader/tcp_line.h"
#include "app/win32/wide_text.h"
#include "app/win32/user_language.h"
#include "control/watch_limits.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

volatile LONG stopRequested = 0;

BOOL WINAPI NoteStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&stopRequested, 1);
    return TRUE;
}

// The arguments as typed: the command line is UTF-16, and the C library's
// argv is in the ANSI code page, which cannot hold every path.
std::vector<std::string> arguments;
std::vector<char*> argumentPointers;

void TakeWideArguments(int& argc, char**& argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    for (std::string& argument : arguments) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    argc = count;
    argv = argumentPointers.data();
}

// A standard stream that is a console is written through a pipe to a thread
// that hands the text to WriteConsoleW, which shows Chinese on every console
// whatever its code page, and erases to the line's end itself: a console may
// accept virtual-terminal mode and still print the escape code (Wine's does).
struct ConsoleRelay {
    int fd = -1;  // the stream's descriptor, the pipe's end now
    HANDLE console = nullptr;
    int readEnd = -1;
    HANDLE thread = nullptr;
};
std::array<ConsoleRelay, 2> relays;  // stdout, stderr

void Show(const ConsoleRelay& relay, const ConsolePiece& piece) {
    DWORD written = 0;
    if (piece.kind == ConsolePiece::Kind::Text) {
        WriteConsoleW(relay.console, piece.text.data(), static_cast<DWORD>(piece.text.size()), &written, nullptr);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(relay.console, &screen)) return;
    const DWORD rest = static_cast<DWORD>(screen.dwSize.X - screen.dwCursorPosition.X);
    FillConsoleOutputCharacterW(relay.console, L' ', rest, screen.dwCursorPosition, &written);
}

DWORD WINAPI Relay(void* parameter) {
    const auto& relay = *static_cast<const ConsoleRelay*>(parameter);
    std::string pending;
    std::array<char, 4096> buffer;
    int got = 0;
    while ((got = _read(relay.readEnd, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        for (const ConsolePiece& piece : ConsolePieces(pending, {buffer.data(), static_cast<size_t>(got)})) {
            Show(relay, piece);
        }
    }
    return 0;
}

void RelayToConsole(ConsoleRelay& relay, std::FILE* stream, DWORD standardHandle) {
    HANDLE console = GetStdHandle(standardHandle);
    DWORD mode = 0;
    if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return;
    // The stream's descriptor owns the console handle, and moving it to the
    // pipe closes that handle: the relay writes through a copy of its own.
    if (!DuplicateHandle(GetCurrentProcess(), console, GetCurrentProcess(), &relay.console, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return;
    }
    int ends[2];
    if (_pipe(ends, 4096, _O_BINARY) != 0) {
        CloseHandle(relay.console);
        relay.console = nullptr;
        return;
    }
    relay.fd = _fileno(stream);
    relay.readEnd = ends[0];
    std::fflush(stream);
    _dup2(ends[1], relay.fd);
    _close(ends[1]);
    relay.thread = CreateThread(nullptr, 0, Relay, &relay, 0, nullptr);
}

// At exit: what is still buffered goes out, and the relays show all of it.
void EndRelays() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (ConsoleRelay& relay : relays) {
        if (relay.thread == nullptr) continue;
        _close(relay.fd);
        WaitForSingleObject(relay.thread, 5000);
        CloseHandle(relay.thread);
        relay.thread = nullptr;
    }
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

std::unique_ptr<ListeningLine> OpenListeningLine(const std::string& port, int baudRate, std::string& problem) {
    if (IsNetworkPort(port)) {
        problem = Say(Message::PortDidNotOpen, {{"port", port}, {"reason", Say(Message::ListenNeedsSerialLine)}});
        return nullptr;
    }
    const std::string device = PortNameOf(port).kind == PortKind::Com ? "\\\\.\\" + port : port;
    auto line = std::make_unique<ComListeningLine>(device, baudRate);
    if (!line->IsOpen()) {
        problem = Say(Message::PortDidNotOpen, {{"port", port}, {"reason", line->Problem()}});
        return nullptr;
    }
    return line;
}

void WatchForStopSignals() { SetConsoleCtrlHandler(NoteStop, TRUE); }

bool StopRequested() { return InterlockedCompareExchange(&stopRequested, 0, 0) != 0; }

bool IsTerminal(std::FILE* stream) {
    for (const ConsoleRelay& relay : relays) {
        if (relay.thread != nullptr && relay.fd == _fileno(stream)) return true;
    }
    return _isatty(_fileno(stream)) != 0;
}

// Windows has no journal that reads levels from a stream.
bool StderrIsJournal() { return false; }

void StartUp(int& argc, char**& argv) {
    UseLanguage(UserLanguage());
    TakeWideArguments(argc, argv);
    SetConsoleOutputCP(CP_UTF8);
    // Line ends exactly as written, the same bytes as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    RelayToConsole(relays[0], stdout, STD_OUTPUT_HANDLE);
    RelayToConsole(relays[1], stderr, STD_ERROR_HANDLE);
    std::atexit(EndRelays);
}
