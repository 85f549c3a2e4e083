// The console reader on Windows: arguments taken as typed, whatever the ANSI
// code page, and the console told what to draw without escape codes: the
// reader itself runs against a meter on a loopback TCP port.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/reader/console_text.h"
#include "app/win32/wide_text.h"
#include "tests/support/replies.h"
#include "tests/win32/loopback_listener.h"

namespace {

using Kind = ConsolePiece::Kind;

ConsolePiece Text(const wchar_t* text) { return {Kind::Text, text}; }
const ConsolePiece kErase{Kind::EraseToLineEnd, {}};

TEST(ConsoleTextTest, TextAndTheProgressLinesEraseComeApartAcrossWrites) {
    struct Case {
        const char* what;
        std::vector<std::string> writes;
        std::vector<ConsolePiece> shown;
    };
    const Case cases[] = {
        {"plain text", {"12 readings\n"}, {Text(L"12 readings\n")}},
        {"a progress line", {"\r3 读数\x1b[K"}, {Text(L"\r3 读数"), kErase}},
        {"a character cut between writes", {"电", "\xE5\x8E", "\x8B V"}, {Text(L"电"), Text(L"压 V")}},
        {"an escape cut between writes", {"a\x1b", "[", "Kb"}, {Text(L"a"), kErase, Text(L"b")}},
        {"other escape codes are dropped", {"\x1b[1mbold\x1b[0m\x1b[K"}, {Text(L"bold"), kErase}},
    };
    for (const Case& c : cases) {
        std::string pending;
        std::vector<ConsolePiece> shown;
        for (const std::string& write : c.writes) {
            for (ConsolePiece& piece : ConsolePieces(pending, write)) shown.push_back(piece);
        }
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(pending, "") << c.what;
    }
}

// Runs the reader with `arguments` and returns what it wrote to its standard error.
std::string ReaderErrors(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "(no pipe)";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    const std::wstring program = Widen(QAVN_READER_EXE);
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &read, nullptr) && read > 0) output.append(buffer, read);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return started ? output : "(did not start)";
}

TEST(ReaderConsoleTest, AChinesePathInAnArgumentReachesTheMessageUnchanged) {
    const std::string errors = ReaderErrors(L"read --port \"Z:\\没有这个目录\\串口设备\" --format tsv");
    EXPECT_NE(errors.find("Z:\\没有这个目录\\串口设备"), std::string::npos) << errors;
}

// A meter on a loopback TCP port, started by the test, that answers every
// read request with the same registers.
class LoopbackMeter {
public:
    LoopbackMeter() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        const LoopbackListener listener = ListenOnLoopback();
        listener_ = listener.socket;
        port_ = listener.port;
        if (listener_ == INVALID_SOCKET) return;
        answering_ = std::thread([this] { Answer(); });
    }
    ~LoopbackMeter() {
        closesocket(listener_);  // ends a wait for a connection that never came
        if (answering_.joinable()) answering_.join();
        WSACleanup();
    }
    LoopbackMeter(const LoopbackMeter&) = delete;
    LoopbackMeter& operator=(const LoopbackMeter&) = delete;

    int Port() const { return port_; }

private:
    // One connection after the other, until the listener is closed.
    void Answer() {
        const Bytes reply = ReadReply(PackInUse());
        for (SOCKET line; (line = accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; closesocket(line)) {
            char request[8];
            for (int got = 0, n = 0; (n = recv(line, request + got, 8 - got, 0)) > 0;) {
                got += n;
                if (got < 8) continue;
                got = 0;
                send(line, reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()), 0);
            }
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread answering_;
};

// Runs the reader in English with `arguments`, its standard output thrown
// away and its standard error on `errors`; false when it did not start or end.
bool RunReader(const std::wstring& arguments, HANDLE errors) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = nothing;
    startup.hStdError = errors;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    const std::wstring program = Widen(QAVN_READER_EXE);
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(L"QAVN_LANG", L"en");  // inherited
    const bool started =
        CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"QAVN_LANG", nullptr);
    bool ended = false;
    if (started) {
        ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(nothing);
    return ended;
}

// The first rows of a console screen buffer, each as wide as the buffer.
std::vector<std::wstring> ScreenRows(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    std::vector<std::wstring> rows;
    for (SHORT y = 0; y < 4; ++y) {
        std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        row.resize(read);
        rows.push_back(row);
    }
    return rows;
}

std::wstring WatchArguments(const LoopbackMeter& meter) {
    return L"watch --port tcp://127.0.0.1:" + std::to_wstring(meter.Port()) + L" --interval 0.05 --count 3";
}

// On a console the progress line is drawn over in place, its old end erased
// without an escape code, whether or not the console is in virtual-terminal
// mode (Wine's takes the mode and still prints the codes).
TEST(ReaderConsoleTest, OnAConsoleTheProgressLineIsDrawnOverInPlaceWithNoEscapeCode) {
    // A console of this test's own, whatever the test was started from, gone
    // again after it so that its window takes nothing from the tests after.
    struct OwnConsole {
        OwnConsole() { FreeConsole(); }
        ~OwnConsole() { FreeConsole(); }
    } console;
    ASSERT_TRUE(AllocConsole());
    LoopbackMeter meter;
    ASSERT_NE(meter.Port(), 0);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    for (const bool terminalMode : {false, true}) {
        SCOPED_TRACE(terminalMode ? "a console in virtual-terminal mode" : "a console without it");
        HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(screen, INVALID_HANDLE_VALUE);
        SetConsoleScreenBufferSize(screen, COORD{200, 50});  // room for the whole line
        DWORD mode = 0;
        GetConsoleMode(screen, &mode);
        SetConsoleMode(screen, terminalMode ? mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING
                                            : mode & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING});
        // What was on the line before: the progress line's end must erase it.
        DWORD written = 0;
        FillConsoleOutputCharacterW(screen, L'#', 200, COORD{0, 0}, &written);

        ASSERT_TRUE(RunReader(WatchArguments(meter), screen));
        const std::vector<std::wstring> rows = ScreenRows(screen);
        CloseHandle(screen);
        for (const std::wstring& row : rows) {
            EXPECT_EQ(row.find(L'\x1b'), std::wstring::npos) << Narrow(row);
            EXPECT_EQ(row.find(L"[K"), std::wstring::npos) << Narrow(row);
        }
        // One line, drawn three times over: its last state, and its old end gone.
        EXPECT_EQ(rows[0].rfind(L"readings 3  unanswered 0", 0), 0u) << Narrow(rows[0]);
        EXPECT_EQ(rows[0].find(L'#'), std::wstring::npos) << "the line's old end stays: " << Narrow(rows[0]);
        for (size_t y = 1; y < rows.size(); ++y) EXPECT_NE(rows[y].rfind(L"readings ", 0), 0u) << Narrow(rows[y]);
    }
}

// Where its output goes to a pipe the reader draws no progress line, so it
// has nothing to erase and writes no escape code.
TEST(ReaderConsoleTest, AProgressLineIsNeitherDrawnNorErasedInAPipe) {
    LoopbackMeter meter;
    ASSERT_NE(meter.Port(), 0);
    const std::string errors = ReaderErrors(WatchArguments(meter));
    ASSERT_NE(errors.find("\r\n"), std::string::npos) << "the readings were written: " << errors;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
    // Each carriage return ends a line: none starts a line over.
    for (size_t at = errors.find('\r'); at != std::string::npos; at = errors.find('\r', at + 1)) {
        ASSERT_EQ(errors.substr(at, 2), "\r\n") << errors;
    }
}

}  // namespace
