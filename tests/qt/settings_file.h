#pragma once
// A configuration directory of the test's own, where the settings file is
// written and read as raw bytes, as a person's editor would.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class SettingsFile {
public:
    SettingsFile();

    QString Path() const { return directory_.filePath("QAVN_30517.ini"); }
    QString Folder() const { return directory_.path(); }
    void Put(const QByteArray& bytes) const;
    // The file's bytes; empty when it is missing.
    QByteArray Bytes() const;

private:
    QTemporaryDir directory_;
};
