#pragma once
// Remembered settings as REG_SZ values under HKEY_CURRENT_USER.
#include "interfaces/settings_store.h"

class RegistryStore final : public SettingsStore {
public:
    std::optional<std::string> Read(std::string_view path) const override;
    void Write(std::string_view path, std::string_view text) override;
};
