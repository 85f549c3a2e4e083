#include "app/qt/ini_settings_store.h"

#include <QStandardPaths>

#include "app/qt/text.h"

namespace {

constexpr std::string_view kRoot = "Software\\QAVN_30517\\";

QString FilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/QAVN_30517.ini";
}

QString KeyOf(std::string_view path) {
    if (path.starts_with(kRoot)) path.remove_prefix(kRoot.size());
    return ToQString(path).replace('\\', '/');
}

}  // namespace

IniSettingsStore::IniSettingsStore() : settings_(FilePath(), QSettings::IniFormat) {}

std::optional<std::string> IniSettingsStore::Read(std::string_view path) const {
    const QVariant value = settings_.value(KeyOf(path));
    if (!value.isValid()) return std::nullopt;
    return ToUtf8(value.toString());
}

void IniSettingsStore::Write(std::string_view path, std::string_view text) {
    settings_.setValue(KeyOf(path), ToQString(text));
    settings_.sync();  // on disk at once, not only when the program ends
}
