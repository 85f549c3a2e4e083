// The Win32 window and the registry store keep their interfaces' contracts:
// the same suites as the fakes, on real controls and the registry under Wine.
#include <windows.h>

#include "app/win32/main_window.h"
#include "app/win32/registry_store.h"
#include "tests/contracts/settings_store_contract.h"
#include "tests/contracts/window_contract.h"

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
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, SettingsStoreContract, RegistryStoreRig);
