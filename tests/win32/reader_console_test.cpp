// The console reader on Windows: arguments taken as typed, whatever the ANSI
// code page, and the console told what to draw without escape codes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reader/console_text.h"
#include "app/win32/wide_text.h"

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

}  // namespace
