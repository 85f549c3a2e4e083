#pragma once
// Remembered settings: text values addressed by a full path whose last
// component names the value, e.g. "Software\QAVN_30517\Modbus_id". The
// registry under HKEY_CURRENT_USER on Windows, an INI file elsewhere, a map in
// tests.
//
// Contract: Read returns the stored text, or nothing when the key or the value
// is missing. Write creates the key when needed and replaces an existing value;
// its success is not reported.
#include <optional>
#include <string>
#include <string_view>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Read(std::string_view path) const = 0;
    virtual void Write(std::string_view path, std::string_view text) = 0;
};

inline constexpr std::string_view kModbusIdPath = "Software\\QAVN_30517\\Modbus_id";
inline constexpr std::string_view kModbusComPath = "Software\\QAVN_30517\\Modbus_com";
// Where a COM number's device path is kept on systems without COM ports,
// followed by "COMn".
inline constexpr std::string_view kPortsPathPrefix = "Software\\QAVN_30517\\Ports\\";
