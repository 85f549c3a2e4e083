/*
 * Keeps settings as string values under HKEY_CURRENT_USER, each addressed by a path whose last
 * backslash separates the key from the value name. A read sizes its buffer with a first query and
 * fills it with a second. A write creates the key when needed and stores a worded problem on
 * failure; the next successful write or any read clears it.
 */
#include "app/win32/registry_store.h"

#include <windows.h>

#include "app/win32/wide_text.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

struct KeyAndValue {
    std::wstring key;
    std::wstring value;
};

// "Software\QAVN_30517\Modbus_id" -> key "Software\QAVN_30517", value "Modbus_id".
KeyAndValue Split(std::string_view path) {
    const std::wstring wide = Widen(path);
    const size_t cut = wide.rfind(L'\\');
    // With no backslash, the whole path is the value name and the key is empty, meaning
    // HKEY_CURRENT_USER itself.
    if (cut == std::wstring::npos) return {L"", wide};
    return {wide.substr(0, cut), wide.substr(cut + 1)};
}

}  // namespace

std::optional<std::string> RegistryStore::Read(std::string_view path) const {
    problem_.clear();  // a missing value is no failure, and nothing else stops a read here
    const KeyAndValue place = Split(path);
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, place.key.c_str(), place.value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The first call gave the size in bytes, terminator included; for example, 10 bytes make room
    // for 5 wide characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, place.key.c_str(), place.value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(),
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call reports the bytes it actually copied, which can differ from the first size.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return Narrow(text);
}

bool RegistryStore::Write(std::string_view path, std::string_view text) {
    const KeyAndValue place = Split(path);
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, place.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring wide = Widen(text);
        // The terminating null is stored with the data: "ab" becomes 3 wide characters, that is 6
        // bytes.
        const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
        status =
            RegSetValueExW(key, place.value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes);
        RegCloseKey(key);
    }
    if (status == ERROR_SUCCESS) {
        problem_.clear();
        return true;
    }
    problem_ = Say(Message::RegistryNotSaved, {{"value", Narrow(place.value)},
                                               {"key", Narrow(place.key)},
                                               {"error", DecimalText(static_cast<long long>(status))}});
    return false;
}
