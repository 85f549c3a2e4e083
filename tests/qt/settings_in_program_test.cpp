// The whole program with a settings file a person wrote: its words survive a
// connect, and a file it cannot use is said where the user looks and left alone.
#include <QComboBox>
#include <QFile>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "app/qt/text.h"
#include "tests/qt/program_fixture.h"
#include "tests/qt/pty_pair.h"

namespace {

class SettingsInProgramTest : public ProgramTest {
protected:
    QString FilePath() const { return configDirectory_.filePath("QAVN_30517.ini"); }

    void Put(const QByteArray& bytes) {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::string ToolTip(std::string_view control) { return ToUtf8(window().Control<QWidget>(control).toolTip()); }

    PtyPair meter_;
};

TEST_F(SettingsInProgramTest, AConnectKeepsWhatThePersonWrote) {
    const QByteArray mine = "; the bench meter\n[Ports]\nCOM1=" + QByteArray::fromStdString(meter_.SlavePath()) +
                            "  ; left adapter\nCOM7=/dev/ttyUSB7\n\n[Notes]\nowner=me\n";
    Put(mine);
    Start();
    Click(control::kConnectButton);
    ASSERT_EQ(window().Colour(control::kLamp), LampGreen) << ToolTip(control::kLamp);
    EXPECT_EQ(SettingsFile(), mine + "\n[General]\nModbus_id=0\nModbus_com=0\n");
}

TEST_F(SettingsInProgramTest, AFileWithJunkIsNamedOpensNothingAndStaysAsItIs) {
    // Junk before [Ports] once lost the mapping: the first serial device was
    // opened instead and the file rewritten.
    const QByteArray damaged =
        "[General]\nModbus_id=0\nnot a setting\n[Ports]\nCOM1=" + QByteArray::fromStdString(meter_.SlavePath()) + "\n";
    Put(damaged);
    Start();
    const std::string where = ToUtf8(FilePath()) + " cannot be used: line 3 (not a setting)";
    EXPECT_NE(ToolTip(control::kPortNumber).find(where), std::string::npos) << ToolTip(control::kPortNumber);

    Click(control::kConnectButton);
    EXPECT_NE(window().Colour(control::kLamp), LampGreen);
    EXPECT_NE(ToolTip(control::kLamp).find("Could not open COM1: The settings file " + where), std::string::npos)
        << ToolTip(control::kLamp);
    EXPECT_EQ(ToolTip(control::kLamp).find("dialout"), std::string::npos) << ToolTip(control::kLamp);
    EXPECT_EQ(SettingsFile(), damaged);
}

}  // namespace
