#include "app/reader/com_line.h"

#include "app/win32/line_settings.h"

#include <array>
#include <utility>

#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// How often a waiting Receive looks for bytes: a 105-byte reply at 115200
// bit/s takes 9 ms, so it is never kept long.
constexpr DWORD kPollMs = 1;

std::string Explain(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return Say(Message::ReaderComPortInUse);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Say(Message::ReaderComNoSuchPort);
        default:
            return Say(Message::ReaderComRefused, {{"error", DecimalText(error)}});
    }
}

// Opens `device` with `access` and the line's settings; INVALID_HANDLE_VALUE, with why in `problem`, when not.
HANDLE OpenPort(const std::string& device, int baudRate, DWORD access, std::string& problem) {
    HANDLE handle = CreateFileA(device.c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        problem = Explain(GetLastError());
        return handle;
    }
    // Reads return at once; Receive does the waiting.
    if (!ConfigureComPort(handle, baudRate)) {
        problem = Say(Message::ReaderComLineSettingsRefused, {{"baud", DecimalText(baudRate)}});
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    // An RS-485 adapter that turns its driver on with RTS would talk over the line it is only to hear.
    if ((access & GENERIC_WRITE) == 0) EscapeCommFunction(handle, CLRRTS);
    return handle;
}

bool ReceiveFrom(HANDLE handle, std::vector<std::uint8_t>& into, int timeoutMs) {
    const std::chrono::microseconds deadline = SteadyClockNow() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::array<std::uint8_t, 512> buffer;
        DWORD received = 0;
        if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &received, nullptr)) return false;
        into.insert(into.end(), buffer.begin(), buffer.begin() + received);
        if (received > 0 || SteadyClockNow() >= deadline) return true;
        Sleep(kPollMs);
    }
}

}  // namespace

ComLine::ComLine(const std::string& device, int baudRate) {
    handle_ = OpenPort(device, baudRate, GENERIC_READ | GENERIC_WRITE, problem_);
}

ComLine::~ComLine() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool ComLine::Send(std::span<const std::uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool ComLine::Receive(std::vector<std::uint8_t>& into, int timeoutMs) { return ReceiveFrom(handle_, into, timeoutMs); }

void ComLine::Discard() { PurgeComm(handle_, PURGE_RXCLEAR); }

// The driver keeps what arrives meanwhile. Sleep counts whole milliseconds:
// a shorter rest is rounded up, never skipped.
void ComLine::Rest(std::chrono::microseconds duration) {
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
}

// The tick count moves in steps of 10-16 ms: too coarse for a frame gap.
std::chrono::microseconds ComLine::Now() const { return SteadyClockNow(); }

ComListeningLine::ComListeningLine(const std::string& device, int baudRate) {
    handle_ = OpenPort(device, baudRate, GENERIC_READ, problem_);
}

ComListeningLine::~ComListeningLine() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool ComListeningLine::Receive(std::vector<std::uint8_t>& into, int timeoutMs) {
    return ReceiveFrom(handle_, into, timeoutMs);
}

void ComListeningLine::Rest(std::chrono::microseconds duration) {
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
}

std::chrono::microseconds ComListeningLine::Now() const { return SteadyClockNow(); }
