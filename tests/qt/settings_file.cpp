/*
 * Points XDG_CONFIG_HOME at a temporary folder, then writes and reads the settings file there as
 * raw bytes, quietly on failure.
 */
#include "tests/qt/settings_file.h"

#include <QFile>

SettingsFile::SettingsFile() { qputenv("XDG_CONFIG_HOME", directory_.path().toUtf8()); }

void SettingsFile::Put(const QByteArray& bytes) const {
    QFile file(Path());
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray SettingsFile::Bytes() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
