/*
 * Settings store backed by string values in the current user's registry.
 */
#pragma once
// Remembered settings as REG_SZ values under HKEY_CURRENT_USER.
#include <string>

#include "interfaces/settings_store.h"

class RegistryStore final : public SettingsStore {
public:
    std::optional<std::string> Read(std::string_view path) const override;
    bool Write(std::string_view path, std::string_view text) override;
    std::string Problem() const override { return problem_; }

private:
    // Mutable so that the const Read can clear it.
    mutable std::string problem_;
};
