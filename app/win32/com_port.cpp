/*
 * Opens COMn as a Win32 serial handle or, when the settings map it so, as a TCP line, and passes
 * received bytes to onBytes from a 10 ms timer on a message-only window. Open always closes first,
 * so at most one of handle_ and network_ is live. A failed status or read call, or a closed
 * connection, closes the port and then calls onLost.
 */
#include "app/win32/com_port.h"

#include "app/win32/line_settings.h"

#include <array>
#include <utility>

#include "app/reader/tcp_line.h"
#include "app/win32/wide_text.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// Often enough that a 105-byte reply at 115200 bit/s never waits long.
constexpr UINT kPollMilliseconds = 10;
constexpr UINT_PTR kPollTimer = 1;
constexpr wchar_t kTimerWindowClass[] = L"QAVN_M30517_ComPort";

// Access and sharing denials share one message, and a missing file or path another; any other code
// is shown by its number.
std::string Explain(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return Say(Message::ComPortInUse);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Say(Message::ComNoSuchPort);
        default:
            return Say(Message::ComRefused, {{"error", DecimalText(error)}});
    }
}

}  // namespace

// Numbers below 1 count as no such port. A settings mapping wins when it gives a path or a
// problem; otherwise port 7 becomes \\.\COM7.
PortDevice DeviceForPort(int portNumber, const SettingsStore& store) {
    if (portNumber < 1) return {{}, Explain(ERROR_FILE_NOT_FOUND)};
    PortDevice mapped = MappedPort(portNumber, store);
    if (!mapped.path.empty() || !mapped.problem.empty()) return mapped;
    return {"\\\\.\\COM" + DecimalText(portNumber), {}};
}

ComPort::ComPort(const SettingsStore& store, std::function<void(std::span<const std::uint8_t>)> onBytes,
                 std::function<void()> onLost)
    : store_(store), onBytes_(std::move(onBytes)), onLost_(std::move(onLost)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = TimerWindowProcedure;
    windowClass.lpszClassName = kTimerWindowClass;
    RegisterClassExW(&windowClass);
    timerWindow_ =
        CreateWindowExW(0, kTimerWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Lets the static procedure find this object; the timer starts only in Open, after this
    // pointer is set.
    SetWindowLongPtrW(timerWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Close kills the timer first, so no Poll reaches an object being destroyed.
ComPort::~ComPort() {
    Close();
    DestroyWindow(timerWindow_);
}

LRESULT CALLBACK ComPort::TimerWindowProcedure(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kPollTimer) {
        if (auto* port = reinterpret_cast<ComPort*>(GetWindowLongPtrW(self, GWLP_USERDATA))) port->Poll();
        return 0;
    }
    return DefWindowProcW(self, message, wParam, lParam);
}

std::string ComPort::DeviceName() const { return DeviceForPort(portNumber_, store_).path; }

bool ComPort::Open() {
    Close();
    openError_.clear();
    const PortDevice device = DeviceForPort(portNumber_, store_);
    if (device.path.empty()) {
        openError_ = device.problem;
        return false;
    }
    if (IsNetworkPort(device.path)) return OpenNetworkLine(device.path);
    handle_ =
        CreateFileW(Widen(device.path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        openError_ = Explain(GetLastError());
        return false;
    }
    // A refused configuration closes the handle again, leaving the port closed with the baud rate
    // named in openError_.
    if (!Configure()) {
        openError_ = Say(Message::ComLineSettingsRefused, {{"baud", DecimalText(baudRate_)}});
        CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return false;
    }
    SetTimer(timerWindow_, kPollTimer, kPollMilliseconds, nullptr);
    return true;
}

bool ComPort::Configure() { return ConfigureComPort(handle_, baudRate_); }

// framing_ is kept so that SendText can skip Modbus TCP lines.
bool ComPort::OpenNetworkLine(const std::string& address) {
    const std::optional<PortAddress> parsed = ParsePortAddress(address, openError_);
    if (!parsed) return false;
    network_ = OpenTcpLine(*parsed, openError_);
    if (!network_) return false;
    framing_ = parsed->framing;
    SetTimer(timerWindow_, kPollTimer, kPollMilliseconds, nullptr);
    return true;
}

// Nothing to do when neither line is open; otherwise polling stops before the line is released.
void ComPort::Close() {
    if (handle_ == INVALID_HANDLE_VALUE && !network_) return;
    KillTimer(timerWindow_, kPollTimer);
    network_.reset();
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
}

// A serial handle loops over partial writes, stopping at the first failed or zero-byte write.
void ComPort::Send(std::span<const std::uint8_t> bytes) {
    if (network_) {
        network_->Send(bytes);
        return;
    }
    size_t done = 0;
    while (handle_ != INVALID_HANDLE_VALUE && done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

void ComPort::SendText(std::string_view text) {
    // Modbus TCP carries frames only.
    if (network_ && framing_ == NetworkFraming::ModbusTcp) return;
    const std::string gbk = ToGbk(text);
    Send({reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size()});
}

void ComPort::Poll() {
    if (network_) {
        PollNetworkLine();
        return;
    }
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // A removed adapter fails these calls; a hung-up line may instead read
    // as empty for ever, so the status is asked before every read.
    DWORD errors = 0;
    COMSTAT status{};
    // ReadFile runs only when the driver reports queued bytes; up to 512 are taken per tick, and
    // the rest at the next.
    std::array<std::uint8_t, 512> buffer;
    DWORD received = 0;
    if (!ClearCommError(handle_, &errors, &status) ||
        (status.cbInQue > 0 &&
         !ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &received, nullptr))) {
        Close();
        onLost_();
        return;
    }
    if (received > 0) onBytes_(std::span(buffer).first(received));
}

// A zero timeout takes what has arrived without waiting; false means the peer closed with nothing
// more, which ends the port like a lost adapter.
void ComPort::PollNetworkLine() {
    std::vector<std::uint8_t> arrived;
    if (!network_->Receive(arrived, 0)) {
        Close();
        onLost_();
        return;
    }
    if (!arrived.empty()) onBytes_(arrived);
}
