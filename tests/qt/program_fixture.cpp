/*
 * Runs each test's program against its own temporary settings directory, set as XDG_CONFIG_HOME in
 * the constructor before Start creates the Program; Store writes and SettingsFile reads the ini
 * file in that directory.
 */
#include "tests/qt/program_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QSettings>
#include <QTest>

ProgramTest::ProgramTest() { qputenv("XDG_CONFIG_HOME", configDirectory_.path().toUtf8()); }

void ProgramTest::Store(const QString& key, const QString& value) {
    QSettings(configDirectory_.filePath("QAVN_30517.ini"), QSettings::IniFormat).setValue(key, value);
}

QByteArray ProgramTest::SettingsFile() const {
    QFile file(configDirectory_.filePath("QAVN_30517.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProgramTest::Start() {
    program_ = std::make_unique<Program>();
    window().show();
    window().activateWindow();
    // A failed assertion here returns only from Start, not from the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
}

void ProgramTest::Click(std::string_view button) {
    QTest::mouseClick(&window().Control<QAbstractButton>(button), Qt::LeftButton);
}
