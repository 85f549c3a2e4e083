#pragma once
// Remembered settings: text values addressed by a full path whose last
// component names the value, e.g. "Software\QAVN_30517\Modbus_id". The
// registry under HKEY_CURRENT_USER on Windows, an INI file elsewhere, a map in
// tests.
//
// Contract:
// - Read returns the stored text, or nothing when the value is missing or the
//   store cannot be read (a damaged settings file).
// - Write creates the key when needed and replaces an existing value; it
//   returns true when the value is stored, false when not (the store cannot be
//   read, and is then left as it is; or it cannot be saved).
// - Problem says why the last Read or Write failed, in plain words naming the
//   file or key and what to do; "" when it did not fail. A missing value is no
//   failure.
#include <optional>
#include <string>
#include <string_view>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Read(std::string_view path) const = 0;
    virtual bool Write(std::string_view path, std::string_view text) = 0;
    virtual std::string Problem() const = 0;
};

inline constexpr std::string_view kModbusIdPath = "Software\\QAVN_30517\\Modbus_id";
inline constexpr std::string_view kModbusComPath = "Software\\QAVN_30517\\Modbus_com";
// Milliseconds of silence that end a reply cut off mid-frame; a person sets
// it, the program only reads it.
inline constexpr std::string_view kByteTimeoutPath = "Software\\QAVN_30517\\Line\\ByteTimeoutMs";
// Where a COM number's device path is kept on systems without COM ports,
// followed by "COMn".
inline constexpr std::string_view kPortsPathPrefix = "Software\\QAVN_30517\\Ports\\";
