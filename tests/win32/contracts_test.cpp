// The Win32 window, COM port and registry store keep their interfaces'
// contracts: the same suites as the fakes, on real controls, a COM port and
// the registry under Wine.
#include <windows.h>

#include <optional>
#include <string>

#include "app/win32/com_port.h"
#include "app/win32/line_settings.h"
#include "app/win32/main_window.h"
#include "app/win32/registry_store.h"
#include "tests/win32/com_cable.h"
#include "tests/contracts/serial_port_contract.h"
#include "tests/contracts/settings_store_contract.h"
#include "tests/contracts/window_contract.h"
#include "tests/fakes/fake_settings_store.h"

namespace {

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The controls in a plain parent window: no frame procedure, so no handler runs.
struct Win32WindowRig {
    Win32WindowRig() { window_.BuildControls(parent_); }
    ~Win32WindowRig() { DestroyWindow(parent_); }
    Win32WindowRig(const Win32WindowRig&) = delete;
    Win32WindowRig& operator=(const Win32WindowRig&) = delete;

    Window& window() { return window_; }
    void Settle() { PumpMessages(); }
    static constexpr bool kChecksKinds = false;

    HWND parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 800, 900, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    MainWindow window_;
};

// The COM ports QAVN_COM_PAIR names ("12,13") are the two ends of a
// null-modem cable that tools/windows.sh lays between two pseudo-terminals
// (tools/com_pair.py): the port under test is on the first, and the rig plays
// the meter on the second.
struct ComPortRig {
    ComPortRig() {
        if (!CableEnds(working_, farLine_)) {
            farLine_ = 0;
            return;
        }
        const std::wstring device = L"\\\\.\\COM" + std::to_wstring(farLine_);
        farEnd_ = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (farEnd_ != INVALID_HANDLE_VALUE) ConfigureComPort(farEnd_, 9600);
        EXPECT_NE(farEnd_, INVALID_HANDLE_VALUE)
            << "COM" << farLine_ << ", the far end of QAVN_COM_PAIR, does not open";
    }
    ~ComPortRig() {
        port_.Close();
        if (farEnd_ != INVALID_HANDLE_VALUE) CloseHandle(farEnd_);
        if (unplugged_) {
            Unplug(false);
            EXPECT_TRUE(ComPortComesBack(working_)) << "COM" << working_ << " was not plugged back in";
        }
    }
    ComPortRig(const ComPortRig&) = delete;
    ComPortRig& operator=(const ComPortRig&) = delete;

    // Without a pair the suite is skipped; a pair that does not open fails it.
    std::optional<std::string> Unavailable() const {
        if (farLine_ != 0) return std::nullopt;
        return "no null-modem pair of COM ports in QAVN_COM_PAIR; tools/windows.sh test lays one";
    }
    SerialPort& port() { return port_; }
    int WorkingLine() const { return working_; }
    int MissingLine() const { return 99; }  // nothing behind it in the Wine prefix
    // What has come to the far end, within a bounded wait; more may have come than asked for.
    Bytes AtFarEnd(size_t count) {
        const ULONGLONG deadline = GetTickCount64() + 2000;
        while (arrived_.size() < count && GetTickCount64() < deadline) {
            std::uint8_t buffer[512];
            DWORD read = 0;
            if (ReadFile(farEnd_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
                arrived_.insert(arrived_.end(), buffer, buffer + read);
            } else {
                Sleep(5);
            }
        }
        return TakeFront(arrived_, count);
    }
    void FromFarEnd(const Bytes& bytes) {
        DWORD written = 0;
        WriteFile(farEnd_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    // The port fetches bytes on its timer, so messages are pumped while waiting.
    Bytes Handed(size_t count) {
        const ULONGLONG deadline = GetTickCount64() + 2000;
        while (handed_.size() < count && GetTickCount64() < deadline) {
            PumpMessages();
            Sleep(5);
        }
        return handed_;
    }
    void HangUp() {
        unplugged_ = Unplug(true);
        ASSERT_TRUE(unplugged_) << "QAVN_COM_UNPLUG names no file the cable's relay watches";
    }
    int Lost() {
        const ULONGLONG deadline = GetTickCount64() + 2000;
        while (lost_ == 0 && GetTickCount64() < deadline) {
            PumpMessages();
            Sleep(5);
        }
        return lost_;
    }
    static constexpr bool kDelivers = true;

    int working_ = 0;
    int farLine_ = 0;
    HANDLE farEnd_ = INVALID_HANDLE_VALUE;
    Bytes arrived_;  // at the far end, not yet taken
    Bytes handed_;
    int lost_ = 0;
    bool unplugged_ = false;
    FakeSettingsStore store_;  // maps no COM number
    ComPort port_{
        store_,
        [this](std::span<const std::uint8_t> bytes) { handed_.insert(handed_.end(), bytes.begin(), bytes.end()); },
        [this] { ++lost_; }};
};

// The program's own key, emptied before and after.
struct RegistryStoreRig {
    RegistryStoreRig() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    ~RegistryStoreRig() { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    RegistryStoreRig(const RegistryStoreRig&) = delete;
    RegistryStoreRig& operator=(const RegistryStoreRig&) = delete;

    SettingsStore& store() { return store_; }
    static constexpr wchar_t kKey[] = L"Software\\QAVN_30517";
    RegistryStore store_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowContract, Win32WindowRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SerialPortContract, ComPortRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SettingsStoreContract, RegistryStoreRig);
