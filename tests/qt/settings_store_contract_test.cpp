// What callers of the settings store rely on, held by the fake the core's
// tests use and by the store of the Qt program alike.
#include <QFile>
#include <gtest/gtest.h>

#include "app/qt/ini_settings_store.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/qt/settings_file.h"

namespace {

constexpr std::string_view kPath = "Software\\QAVN_30517\\Ports\\COM2";

struct FakeStore {
    FakeSettingsStore store;
    void Damage() { store.readProblem = "the store is damaged"; }
    void MakeUnsaveable() { store.writeProblem = "the store cannot be saved"; }
};

struct IniStore {
    SettingsFile file;
    IniSettingsStore store;
    void Damage() { file.Put("[Ports]\njunk\n"); }
    void MakeUnsaveable() {
        const QString blocker = file.Folder() + "/a-file";
        ASSERT_TRUE(QFile(blocker).open(QIODevice::WriteOnly));
        qputenv("XDG_CONFIG_HOME", (blocker + "/config").toUtf8());
        store = IniSettingsStore();  // the file's place is taken when the store is made
    }
};

template <class T>
class SettingsStoreContract : public testing::Test {
protected:
    T t_;
};

using Stores = testing::Types<FakeStore, IniStore>;
TYPED_TEST_SUITE(SettingsStoreContract, Stores);

TYPED_TEST(SettingsStoreContract, AMissingValueReadsAsNothingWithoutAProblem) {
    EXPECT_EQ(this->t_.store.Read(kPath), std::nullopt);
    EXPECT_EQ(this->t_.store.Problem(), "");
}

TYPED_TEST(SettingsStoreContract, AWrittenValueReadsBackAndIsReplacedByTheNext) {
    SettingsStore& store = this->t_.store;
    for (const char* text : {"/dev/ttyUSB0", "", "/dev/ttyS1"}) {
        EXPECT_TRUE(store.Write(kPath, text));
        EXPECT_EQ(store.Problem(), "");
        EXPECT_EQ(store.Read(kPath), text);
    }
}

TYPED_TEST(SettingsStoreContract, ADamagedStoreReadsNothingTakesNoWriteAndSaysWhy) {
    ASSERT_TRUE(this->t_.store.Write(kPath, "/dev/ttyUSB0"));
    this->t_.Damage();
    SettingsStore& store = this->t_.store;
    EXPECT_EQ(store.Read(kPath), std::nullopt);
    EXPECT_NE(store.Problem(), "");
    EXPECT_FALSE(store.Write(kPath, "/dev/ttyUSB1"));
    EXPECT_NE(store.Problem(), "");
}

TYPED_TEST(SettingsStoreContract, AFailedSaveIsSaidAndReadingGoesOn) {
    this->t_.MakeUnsaveable();
    SettingsStore& store = this->t_.store;
    EXPECT_FALSE(store.Write(kPath, "/dev/ttyUSB1"));
    EXPECT_NE(store.Problem(), "");
    EXPECT_EQ(store.Read(kPath), std::nullopt);
    EXPECT_EQ(store.Problem(), "");  // a read that works clears the last failure
}

}  // namespace
