#pragma once
// Remembered settings in QAVN_30517.ini in the user's configuration directory
// ($XDG_CONFIG_HOME, by default ~/.config). A path such as
// "Software\QAVN_30517\Ports\COM1" is the key "Ports/COM1" there.
#include <QSettings>

#include "interfaces/settings_store.h"

class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();

    std::optional<std::string> Read(std::string_view path) const override;
    void Write(std::string_view path, std::string_view text) override;

private:
    QSettings settings_;
};
