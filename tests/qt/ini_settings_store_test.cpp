// The settings file on disk: what a person wrote survives the program's
// saves, and a file that cannot be used is said and left alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/qt/ini_settings_store.h"
#include "app/qt/text.h"
#include "tests/qt/settings_file.h"

namespace {

// A store path's last backslash segment is the key and the one before it the section, so this path
// is COM1 under [Ports], as the save cases below show.
constexpr std::string_view kCom1Path = "Software\\QAVN_30517\\Ports\\COM1";

class IniSettingsStoreTest : public testing::Test {
protected:
    // Tests fill the settings file with Put and compare its raw bytes with Bytes, so any change a
    // save makes is seen byte for byte.
    SettingsFile file_;
};

TEST_F(IniSettingsStoreTest, ASaveChangesOnlyTheValueItWritesOrAddsItsLine) {
    const struct {
        const char* name;
        QByteArray before;
        std::string_view path;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"value replaced, comments and unknown keys kept",
         "; my bench\n[General]\nModbus_id=1\nTheme=dark\n\n[Ports]\n# the meter on the left\nCOM3=/dev/ttyUSB1\n",
         kModbusIdPath, "7",
         "; my bench\n[General]\nModbus_id=7\nTheme=dark\n\n[Ports]\n# the meter on the left\nCOM3=/dev/ttyUSB1\n"},
        {"spacing and a trailing comment kept", "[General]\n  Modbus_com = 2   ; set by hand\n", kModbusComPath, "11",
         "[General]\n  Modbus_com = 11   ; set by hand\n"},
        {"new key at the end of its section, before the next one",
         "[General]\nModbus_id=1\n\n[Ports]\nCOM1=/dev/ttyS0\n", kModbusComPath, "4",
         "[General]\nModbus_id=1\nModbus_com=4\n\n[Ports]\nCOM1=/dev/ttyS0\n"},
        {"keys before the first section are [General]", "Modbus_id=3\n[Ports]\nCOM1=/dev/ttyS0\n", kModbusIdPath, "9",
         "Modbus_id=9\n[Ports]\nCOM1=/dev/ttyS0\n"},
        {"missing section added at the end", "[Ports]\nCOM1=/dev/ttyS0\n", kModbusIdPath, "5",
         "[Ports]\nCOM1=/dev/ttyS0\n\n[General]\nModbus_id=5\n"},
        {"last line without its newline", "[General]\nModbus_id=1", kModbusComPath, "2",
         "[General]\nModbus_id=1\nModbus_com=2\n"},
        {"Windows line ends kept and used", "[General]\r\nModbus_id=1\r\n", kModbusComPath, "2",
         "[General]\r\nModbus_id=1\r\nModbus_com=2\r\n"},
        {"quoted value replaced whole", "[Ports]\nCOM1=\"/dev/old;x\"\n", kCom1Path, "/dev/ttyUSB0",
         "[Ports]\nCOM1=/dev/ttyUSB0\n"},
        {"awkward value quoted", "[Ports]\n", kCom1Path, " a \"b\";c\\ ", "[Ports]\nCOM1=\" a \\\"b\\\";c\\\\ \"\n"},
        {"empty file", "", kModbusIdPath, "1", "[General]\nModbus_id=1\n"},
    };
    // A fresh store is made after each Put, so it reads the file as the case wrote it and not from
    // an earlier case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_.Put(c.before);
        IniSettingsStore store;
        EXPECT_TRUE(store.Write(c.path, c.value)) << store.Problem();
        EXPECT_EQ(store.Problem(), "");
        EXPECT_EQ(file_.Bytes(), c.after);
        // Reading the value back proves that the quoting and escaping written above parse back to
        // the same text.
        EXPECT_EQ(store.Read(c.path), c.value);
    }
}

// Spaces round '=', trailing ';' comments and a quoted value holding escaped quotes and ';' must
// all read as a person means them. An empty value reads as "" and not as absent.
TEST_F(IniSettingsStoreTest, ReadsValuesAsWrittenByHand) {
    file_.Put(
        "Modbus_id = 4\n"
        "[Ports]\n"
        "COM1 = /dev/serial/by-id/usb-x-if00 ; the bench adapter\n"
        "COM2=\"/dev/with \\\"quotes\\\" and ; inside\"  ; comment\n"
        "COM3=\n"
        "[Other]\n"
        "COM4=/dev/ttyS9\n");
    // One store serves every read; a key that is not there gives nullopt without a Problem.
    IniSettingsStore store;
    const struct {
        std::string path;
        std::optional<std::string> value;
    } cases[] = {
        {std::string(kModbusIdPath), "4"},
        {std::string(kCom1Path), "/dev/serial/by-id/usb-x-if00"},
        {"Software\\QAVN_30517\\Ports\\COM2", "/dev/with \"quotes\" and ; inside"},
        {"Software\\QAVN_30517\\Ports\\COM3", ""},
        {"Software\\QAVN_30517\\Ports\\COM4", std::nullopt},  // in another section
        {std::string(kModbusComPath), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(store.Read(c.path), c.value);
        EXPECT_EQ(store.Problem(), "");
    }
}

// Files written so far by the program came from QSettings; they must read the
// same, and files the program writes now must still read there.
TEST_F(IniSettingsStoreTest, AgreesWithFilesOfTheEarlierStore) {
    {
        // QSettings puts top-level keys under [General] and "Ports/COM2" under [Ports]. It writes
        // the file when it is destroyed at the end of this scope, so the store reads it finished.
        QSettings earlier(file_.Path(), QSettings::IniFormat);
        earlier.setValue("Modbus_id", "12");
        earlier.setValue("Ports/COM2", "/dev/pts/9");
    }
    IniSettingsStore store;
    EXPECT_EQ(store.Read(kModbusIdPath), "12");
    EXPECT_EQ(store.Read("Software\\QAVN_30517\\Ports\\COM2"), "/dev/pts/9");

    // The saves go into a file QSettings wrote, and QSettings then reads what the store wrote.
    // This checks the format both ways.
    ASSERT_TRUE(store.Write(kModbusComPath, "3"));
    ASSERT_TRUE(store.Write(kCom1Path, "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"));
    const QSettings later(file_.Path(), QSettings::IniFormat);
    // NoError means QSettings parsed the whole rewritten file.
    EXPECT_EQ(later.status(), QSettings::NoError);
    EXPECT_EQ(later.value("Modbus_com").toString(), "3");
    EXPECT_EQ(later.value("Modbus_id").toString(), "12");
    EXPECT_EQ(later.value("Ports/COM1").toString(), "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0");
}

TEST_F(IniSettingsStoreTest, SavesInOneStepLeavingNoTemporaryFileBehind) {
    file_.Put("[General]\nModbus_id=1\n");
    // The file is made owner-only before the save, so the mode check below shows whether the save
    // kept it.
    ASSERT_TRUE(QFile::setPermissions(file_.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    IniSettingsStore store;
    ASSERT_TRUE(store.Write(kModbusIdPath, "2"));
    // QDir::Hidden makes a leftover dot-file count too, so the only entry must be the settings
    // file itself.
    EXPECT_EQ(QDir(file_.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"QAVN_30517.ini"});
    struct stat info {};
    ASSERT_EQ(stat(file_.Path().toUtf8().constData(), &info), 0);
    // The 0777 mask drops the file-type bits from st_mode and keeps only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // a private file stays private
}

TEST_F(IniSettingsStoreTest, ALineThatIsNotUnderstoodIsNamedAndTheFileLeftAlone) {
    const struct {
        QByteArray text;
        const char* where;
    } cases[] = {
        // Junk before [Ports] once cost the COM1 mapping without a word.
        {"[General]\nModbus_id=1\noops\n[Ports]\nCOM1=/dev/pts/3\n", "line 3 (oops)"},
        {"[Ports\nCOM1=/dev/pts/3\n", "line 1 ([Ports)"},
        {"[Ports]\n=/dev/pts/3\n", "line 2 (=/dev/pts/3)"},
        {"[Ports]\nCOM1=\"/dev/pts/3\n", "line 2"},
        {"[Ports]\nCOM1=\"/dev/pts/3\" x\n", "line 2"},
        {"[]\n", "line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        file_.Put(c.text);
        IniSettingsStore store;
        // A bad line makes the whole file unreadable: in the first case COM1 comes after the bad
        // line and still reads as absent.
        EXPECT_EQ(store.Read(kCom1Path), std::nullopt);
        // The Problem must name both the file's path and the line at fault, given as its number
        // and, where the case says so, its text.
        EXPECT_NE(store.Problem().find(ToUtf8(file_.Path())), std::string::npos) << store.Problem();
        EXPECT_NE(store.Problem().find(c.where), std::string::npos) << store.Problem();
        // Saving is refused as well, with the same line named, and the file's bytes stay as they
        // were.
        EXPECT_FALSE(store.Write(kModbusIdPath, "2"));
        EXPECT_NE(store.Problem().find(c.where), std::string::npos) << store.Problem();
        EXPECT_EQ(file_.Bytes(), c.text);
    }
}

TEST_F(IniSettingsStoreTest, AFileThatCannotBeReadIsNamedAndLeftAlone) {
    // A folder in the file's place is unreadable as a file even for root.
    ASSERT_TRUE(QDir().mkdir(file_.Path()));
    IniSettingsStore store;
    EXPECT_EQ(store.Read(kModbusIdPath), std::nullopt);
    // A folder at the file's path is reported as a folder by name, not as a parse failure.
    EXPECT_NE(store.Problem().find(ToUtf8(file_.Path()) + " is a folder"), std::string::npos) << store.Problem();
    EXPECT_FALSE(store.Write(kModbusIdPath, "2"));
    EXPECT_NE(store.Problem().find(ToUtf8(file_.Path())), std::string::npos) << store.Problem();
    // The failed Write must not replace the folder with a file.
    EXPECT_TRUE(QFileInfo(file_.Path()).isDir());
}

TEST_F(IniSettingsStoreTest, AFileWithoutReadPermissionIsNamedAndLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
    const QByteArray text = "[General]\nModbus_id=1\n";
    file_.Put(text);
    // Empty permissions mean mode 000, so the owner cannot read the file either.
    ASSERT_TRUE(QFile::setPermissions(file_.Path(), QFileDevice::Permissions()));
    IniSettingsStore store;
    EXPECT_EQ(store.Read(kModbusIdPath), std::nullopt);
    EXPECT_NE(store.Problem().find("cannot be read"), std::string::npos) << store.Problem();
    EXPECT_FALSE(store.Write(kModbusIdPath, "2"));
    // Permissions are given back before Bytes, which has to read the file.
    ASSERT_TRUE(QFile::setPermissions(file_.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(file_.Bytes(), text);
}

TEST_F(IniSettingsStoreTest, ASaveIntoAReadOnlyFolderFailsAndSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a folder whatever its permissions";
    const QByteArray text = "[General]\nModbus_id=1\n";
    file_.Put(text);
    // Read and execute alone let the store open the existing file but not create new entries in
    // the folder, which this save needs.
    ASSERT_TRUE(QFile::setPermissions(file_.Folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniSettingsStore store;
    EXPECT_FALSE(store.Write(kModbusIdPath, "2"));
    // The Problem is copied before the permissions go back, because the later Read replaces it.
    const std::string problem = store.Problem();
    ASSERT_TRUE(QFile::setPermissions(file_.Folder(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_NE(problem.find("Settings not saved to " + ToUtf8(file_.Path())), std::string::npos) << problem;
    EXPECT_NE(problem.find("writable"), std::string::npos) << problem;
    EXPECT_EQ(file_.Bytes(), text);
    // Problem reflects only the latest call: the successful Read after the failed Write leaves it
    // empty.
    EXPECT_EQ(store.Read(kModbusIdPath), "1");
    EXPECT_EQ(store.Problem(), "");  // reading still works
}

// The same failure as root, who writes anywhere: the folder cannot be made.
TEST_F(IniSettingsStoreTest, ASaveWhereTheFolderCannotBeMadeFailsAndSaysSo) {
    // A plain file stands where a folder of the config path must be, so the folder cannot be
    // created even by root.
    const QString blocker = file_.Folder() + "/not-a-folder";
    ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", (blocker + "/config").toUtf8());
    IniSettingsStore store;
    EXPECT_EQ(store.Read(kModbusIdPath), std::nullopt);
    EXPECT_EQ(store.Problem(), "");  // no file yet is no failure
    EXPECT_FALSE(store.Write(kModbusIdPath, "2"));
    // The message names the full path the store derived: XDG_CONFIG_HOME followed by
    // QAVN_30517.ini.
    EXPECT_NE(store.Problem().find("Settings not saved to " + ToUtf8(blocker) + "/config/QAVN_30517.ini"),
              std::string::npos)
        << store.Problem();
}

}  // namespace
