#pragma once
// Remembered settings in QAVN_30517.ini in the user's configuration directory
// ($XDG_CONFIG_HOME, by default ~/.config). A path such as
// "Software\QAVN_30517\Ports\COM1" is the key COM1 of section [Ports]; one
// directly under "Software\QAVN_30517\" is a key of [General] (or of the lines
// before the first section).
//
// The file is as much the person's as the program's: a save changes only the
// value of the key it writes (or adds that key to its section) and keeps every
// other byte, comments and unknown keys included, then replaces the file in
// one step. A file that cannot be read, or holds a line that is not a
// [section], a key=value or a comment (; or #), gives no values, is never
// written, and Problem names the file, the line and what to do.
#include <QString>

#include "interfaces/settings_store.h"

class IniSettingsStore : public SettingsStore {
public:
    IniSettingsStore();

    std::optional<std::string> Read(std::string_view path) const override;
    bool Write(std::string_view path, std::string_view text) override;
    std::string Problem() const override { return problem_; }

private:
    QString filePath_;
    mutable std::string problem_;
};
