#pragma once
// What every OutputFiles keeps (interfaces/output_file.h), as one suite that
// each implementation instantiates with a rig of its own:
//
//   struct Rig {
//       OutputFiles& files();
//       std::string Path(const char* name);  // a file's path in an empty folder
//       std::string Folder();                // that folder
//       std::optional<std::string> Text(const std::string& path);
//       // As another program does; false where the system refuses it while
//       // the file is open (Windows).
//       bool Remove(const std::string& path);
//       bool Replace(const std::string& path, const std::string& text);
//       // Cuts the file to nothing in place, as log rotation's copytruncate does.
//       bool CutShort(const std::string& path);
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, OutputFilesContract, Rig);
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "interfaces/output_file.h"

template <class Rig>
class OutputFilesContract : public testing::Test {
protected:
    Rig rig_;
};

TYPED_TEST_SUITE_P(OutputFilesContract);

TYPED_TEST_P(OutputFilesContract, TextsGoAfterWhatTheFileHeldAndItsStartReadsBack) {
    auto& rig = this->rig_;
    const std::string path = rig.Path("run.csv");
    const std::string missing = rig.Path("missing.csv");
    EXPECT_EQ(rig.files().StartOf(missing, 10), "");
    EXPECT_EQ(rig.files().StartOf(rig.Folder(), 10), "") << "a folder holds no text";
    {
        auto file = rig.files().OpenForAppend(path, Durability::EachText);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->AppendWhole("head\r\n").fault, OutputFault::None);
    }
    EXPECT_EQ(rig.Text(path), "head\r\n") << "a missing file is created";
    {
        auto file = rig.files().OpenForAppend(path, Durability::AtClose);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->AppendWhole("1,2\r\n").fault, OutputFault::None);
        EXPECT_EQ(rig.Text(path), "head\r\n1,2\r\n") << "with the system before the file is closed";
        EXPECT_EQ(file->AppendWhole("3,4\r\n").fault, OutputFault::None);
    }
    EXPECT_EQ(rig.Text(path), "head\r\n1,2\r\n3,4\r\n");
    EXPECT_EQ(rig.files().StartOf(path, 8), "head\r\n1,");
    EXPECT_EQ(rig.files().StartOf(path, 100), "head\r\n1,2\r\n3,4\r\n");
    EXPECT_EQ(rig.files().OpenForAppend(rig.Folder(), Durability::EachText), nullptr);
}

TYPED_TEST_P(OutputFilesContract, AFileRemovedWhileOpenTakesNothingMoreAndIsNotMadeAgain) {
    auto& rig = this->rig_;
    const std::string path = rig.Path("run.csv");
    auto file = rig.files().OpenForAppend(path, Durability::AtClose);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->AppendWhole("head\r\n").fault, OutputFault::None);
    if (!rig.Remove(path)) GTEST_SKIP() << "this system removes no open file";
    EXPECT_EQ(file->AppendWhole("1,2\r\n").fault, OutputFault::Removed);
    EXPECT_EQ(rig.Text(path), std::nullopt);
}

TYPED_TEST_P(OutputFilesContract, AFileReplacedWhileOpenTakesNothingMoreAndTheNewOneIsLeftAlone) {
    auto& rig = this->rig_;
    const std::string path = rig.Path("run.csv");
    auto file = rig.files().OpenForAppend(path, Durability::EachText);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->AppendWhole("head\r\n").fault, OutputFault::None);
    if (!rig.Replace(path, "notes\r\n")) GTEST_SKIP() << "this system replaces no open file";
    EXPECT_EQ(file->AppendWhole("1,2\r\n").fault, OutputFault::Replaced);
    EXPECT_EQ(rig.Text(path), "notes\r\n");
}

TYPED_TEST_P(OutputFilesContract, AFileCutShortInPlaceIsStillItsOwnAndTakesTheNextTextsAtItsNewEnd) {
    auto& rig = this->rig_;
    const std::string path = rig.Path("run.lp");
    auto file = rig.files().OpenForAppend(path, Durability::AtClose);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->AppendWhole("m v=1 1\n").fault, OutputFault::None);
    if (!rig.CutShort(path)) GTEST_SKIP() << "this system cuts no open file short";
    EXPECT_EQ(file->AppendWhole("m v=2 2\n").fault, OutputFault::None) << "not taken for a replacement";
    EXPECT_EQ(rig.Text(path), "m v=2 2\n") << "at the new end, with no hole of the old length before it";
}

REGISTER_TYPED_TEST_SUITE_P(OutputFilesContract, TextsGoAfterWhatTheFileHeldAndItsStartReadsBack,
                            AFileRemovedWhileOpenTakesNothingMoreAndIsNotMadeAgain,
                            AFileReplacedWhileOpenTakesNothingMoreAndTheNewOneIsLeftAlone,
                            AFileCutShortInPlaceIsStillItsOwnAndTakesTheNextTextsAtItsNewEnd);
