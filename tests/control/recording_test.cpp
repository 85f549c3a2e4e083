/*
 * Checks recording decoded replies to CSV files: starting on a new or existing file, writing one
 * line per reply, stopping, and how each kind of file failure ends the recording with a reason.
 * Most tests use real files in a per-test temporary folder through SystemOutputFiles. The
 * RecordingFaults tests use FakeOutputFiles to limit disk room, remove or replace a file, or make
 * writes fail. A Recording is started with StartRecording, which returns an empty text or its
 * reason for refusing, fed with RecordReply, and ended with StopRecording. IsRecording,
 * RecordingNote, RecordingStatus and the summary line read its state in between.
 */
#include "control/recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "app/output_files/system_output_files.h"
#include "registers/register_map.h"
#include "tests/fakes/fake_output_files.h"
#include "tests/support/decoded_replies.h"

namespace {

namespace fs = std::filesystem;

const std::string kBom(kUtf8ByteOrderMark);

// Reads the whole file as bytes, so the byte order mark and the CRLFs are compared exactly as
// written.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class RecordingTest : public testing::Test {
protected:
    // A folder named after the test keeps tests apart, and removing it first drops anything an
    // earlier run left.
    RecordingTest() {
        folder_ = fs::temp_directory_path() /
                  ("recording_test_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~RecordingTest() override {
        // Stops first so the file is closed before its folder is removed.
        StopRecording(recording_);
        fs::remove_all(folder_);
    }

    std::string Path(const char* name) const { return (folder_ / name).string(); }

    const std::string header_ = CsvHeader(BuiltInRegisterMap());
    // Two different decoded replies, so lines written in order can be told apart.
    const DecodedReply first_ = DecodeWithBuiltInMap(PackDischarging(0));
    const DecodedReply second_ = DecodeWithBuiltInMap(PackDischarging(60));
    const LocalTime at1_{2026, 12, 13, 22, 14, 50, 123, 60};
    // 9 ms is written as .009, the stamp the status check looks for.
    const LocalTime at2_{2026, 12, 13, 22, 14, 51, 9, 60};
    fs::path folder_;
    Recording recording_;
};

TEST_F(RecordingTest, ANewFileGetsTheHeaderThenOneFlushedLinePerReply) {
    const std::string path = Path("run.csv");
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), path, header_), "");
    EXPECT_TRUE(IsRecording(recording_));
    // The file starts with the byte order mark and then the header, as NewOutputStart gives them.
    EXPECT_EQ(FileText(path), kBom + header_) << "the header is on disk before the first reply";

    RecordReply(recording_, at1_, first_);
    // Read while still recording: each line is on disk as soon as it is recorded.
    EXPECT_EQ(FileText(path), kBom + header_ + CsvLine(at1_, first_));
    RecordReply(recording_, at2_, second_);
    EXPECT_EQ(FileText(path), kBom + header_ + CsvLine(at1_, first_) + CsvLine(at2_, second_));

    // lines counts the replies written during this recording.
    EXPECT_EQ(recording_.lines, 2);
    EXPECT_EQ(RecordingNote(recording_), "Recording to " + path + ": 2 lines.");
    const std::string status = RecordingStatus(recording_);
    EXPECT_NE(status.find(path), std::string::npos) << status;
    EXPECT_NE(status.find("2 lines"), std::string::npos) << status;
    EXPECT_NE(status.find("2026-12-13T22:14:51.009+01:00"), std::string::npos) << status;
    EXPECT_EQ(RecordActionCaption(recording_), "停止记录");

    StopRecording(recording_);
    EXPECT_FALSE(IsRecording(recording_));
    EXPECT_EQ(RecordingNote(recording_), "");
    EXPECT_EQ(RecordActionCaption(recording_), "开始记录…");
    // A reply after stopping must leave the file as it was.
    RecordReply(recording_, at1_, first_);
    EXPECT_EQ(FileText(path), kBom + header_ + CsvLine(at1_, first_) + CsvLine(at2_, second_))
        << "nothing is written once stopped";
}

TEST_F(RecordingTest, AnExistingFileIsAppendedToOnlyWhenItHoldsTheSameHeader) {
    struct Case {
        const char* name;
        std::string existing;
        bool refused;
        std::string startAfter;  // the file once started, before any reply
    };
    const std::string earlier = CsvLine(at1_, first_);
    // For a refused file, startAfter is the existing text, so the file must be left byte for byte.
    const Case cases[] = {
        {"empty", "", false, kBom + header_},
        {"our recording", kBom + header_ + earlier, false, kBom + header_ + earlier},
        {"ours without the mark", header_ + earlier, false, header_ + earlier},
        {"someone else's table", "name,value\r\n", true, "name,value\r\n"},
        {"our header cut short", kBom + header_.substr(0, 40), true, kBom + header_.substr(0, 40)},
    };
    // Every case reuses one path, which WriteFile replaces. A recording that started is stopped at
    // the end of its case, so the next start is fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("existing.csv");
        WriteFile(path, c.existing);
        const std::string reason = StartRecording(recording_, SystemOutputFiles(), path, header_);
        EXPECT_EQ(FileText(path), c.startAfter);
        if (c.refused) {
            EXPECT_FALSE(IsRecording(recording_));
            // The reason names the file and says what to do.
            EXPECT_NE(reason.find(path), std::string::npos) << reason;
            EXPECT_NE(reason.find("Choose a new file name"), std::string::npos) << reason;
            continue;
        }
        ASSERT_EQ(reason, "");
        RecordReply(recording_, at2_, second_);
        EXPECT_EQ(FileText(path), c.startAfter + CsvLine(at2_, second_));
        StopRecording(recording_);
    }
}

TEST_F(RecordingTest, AStoppedRecordingStartedAgainOnTheSameFileGoesOnFromItsLastLine) {
    const std::string path = Path("run.csv");
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), path, header_), "");
    RecordReply(recording_, at1_, first_);
    StopRecording(recording_);
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), path, header_), "");
    // The restart appends after the earlier line without writing a second header.
    EXPECT_EQ(recording_.lines, 0) << "the count is of this recording";
    RecordReply(recording_, at2_, second_);
    EXPECT_EQ(FileText(path), kBom + header_ + CsvLine(at1_, first_) + CsvLine(at2_, second_));
}

TEST_F(RecordingTest, AFileRemovedWhileRecordingStopsItWithTheReason) {
    const fs::path inner = folder_ / "gone";
    fs::create_directories(inner);
    const std::string path = (inner / "run.csv").string();
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), path, header_), "");
    RecordReply(recording_, at1_, first_);
    std::error_code ignored;
    // The error code keeps the test running where an open file blocks the removal.
    fs::remove_all(inner, ignored);
    if (fs::exists(inner)) GTEST_SKIP() << "this system keeps the folder of a file that is open (Windows)";

    RecordReply(recording_, at2_, second_);
    EXPECT_FALSE(IsRecording(recording_));
    // Only the line written before the removal counts.
    EXPECT_EQ(recording_.lines, 1);
    EXPECT_NE(recording_.stopReason.find(path + " was removed after 1 line"), std::string::npos)
        << recording_.stopReason;
    EXPECT_NE(RecordingStatus(recording_).find(recording_.stopReason), std::string::npos);
    EXPECT_EQ(RecordingNote(recording_), "") << "the lamp no longer says it is recording";
    // Once stopped, the recording writes nothing, so the removed folder stays gone.
    EXPECT_FALSE(fs::exists(inner)) << "the next reply must not bring the file back";

    // A new recording clears the old reason.
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), Path("next.csv"), header_), "");
    EXPECT_EQ(recording_.stopReason, "");
}

TEST_F(RecordingTest, AFileReplacedWhileRecordingStopsItAndTheNewFileIsLeftAlone) {
    const std::string path = Path("run.csv");
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), path, header_), "");
    RecordReply(recording_, at1_, first_);
    WriteFile(Path("notes.csv"), "notes\r\n");
    std::error_code error;
    // Renaming another file onto the path swaps the file under the open recording.
    fs::rename(Path("notes.csv"), path, error);
    if (error) GTEST_SKIP() << "this system replaces no open file (Windows)";

    RecordReply(recording_, at2_, second_);
    EXPECT_FALSE(IsRecording(recording_));
    EXPECT_NE(recording_.stopReason.find(path + " was replaced by another file after 1 line"), std::string::npos)
        << recording_.stopReason;
    // The file now at the path keeps only its own text; the second reply was not written into it.
    EXPECT_EQ(FileText(path), "notes\r\n");
}

// A disk that fills up: the lines that fitted stay, whole, and the line that
// did not is said with what to do.
TEST(RecordingFaults, AFullDiskStopsTheRecordingAndTheFileKeepsItsWholeLines) {
    const std::string header = CsvHeader(BuiltInRegisterMap());
    const LocalTime at{2026, 12, 13, 22, 14, 50, 123, 60};
    const std::string line = CsvLine(at, DecodeWithBuiltInMap(PackDischarging(0)));
    const std::string start = NewOutputStart(header);
    FakeOutputFiles files;
    Recording recording;

    // Room for one byte less than the mark and header: the start fails and the file stays empty,
    // with no partial header.
    files.SetRoom(start.size() - 1);
    EXPECT_EQ(StartRecording(recording, files, "run.csv", header),
              "Could not write to run.csv: the disk may be full. Free some space or choose another disk.");
    EXPECT_FALSE(IsRecording(recording));
    EXPECT_EQ(files.Text("run.csv"), "") << "not even part of the header";

    // Room for the start, one line and half of another: the first reply fits, and the second
    // cannot, so the recording stops.
    files.SetRoom(start.size() + line.size() + line.size() / 2);
    ASSERT_EQ(StartRecording(recording, files, "run.csv", header), "");
    RecordReply(recording, at, DecodeWithBuiltInMap(PackDischarging(0)));
    RecordReply(recording, at, DecodeWithBuiltInMap(PackDischarging(0)));
    EXPECT_FALSE(IsRecording(recording));
    EXPECT_EQ(recording.lines, 1);
    EXPECT_EQ(
        recording.stopReason,
        "writing to run.csv failed after 1 line; the disk may be full. Free some space and start a new recording.");
    // The file holds the start and exactly one whole line, with nothing of the half line.
    EXPECT_EQ(files.Text("run.csv"), start + line);
}

TEST(RecordingFaults, AFileRemovedOrReplacedOrFailingIsSaidInItsOwnWords) {
    const std::string header = CsvHeader(BuiltInRegisterMap());
    const LocalTime at{2026, 12, 13, 22, 14, 50, 123, 60};
    const DecodedReply reply = DecodeWithBuiltInMap(PackDischarging(0));
    struct Case {
        const char* name;
        std::function<void(FakeOutputFiles&)> fault;
        std::string reason;
    };
    const Case cases[] = {
        {"removed", [](FakeOutputFiles& files) { files.Remove("run.csv"); },
         "run.csv was removed after 1 line. Start a new recording."},
        {"replaced", [](FakeOutputFiles& files) { files.Put("run.csv", "notes\r\n"); },
         "run.csv was replaced by another file after 1 line. Start a new recording."},
        {"failing", [](FakeOutputFiles& files) { files.FailWith("Input/output error"); },
         "writing to run.csv failed after 1 line; the disk may be full. Free some space and start a new recording."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOutputFiles files;
        Recording recording;
        ASSERT_EQ(StartRecording(recording, files, "run.csv", header), "");
        RecordReply(recording, at, reply);
        // Each failure comes between the first and second reply, so every reason says after 1
        // line.
        c.fault(files);
        RecordReply(recording, at, reply);
        EXPECT_FALSE(IsRecording(recording));
        EXPECT_EQ(recording.stopReason, c.reason);
        EXPECT_EQ(RecordingNote(recording), "");
    }
}

TEST_F(RecordingTest, AWriteThatFailsStopsItWithTheReason) {
    // /dev/full takes the open and fails every write, as a full disk does.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Recording recording;
    // /dev/full accepts the open, so it is the first write, the header's, that fails.
    const std::string reason = StartRecording(recording, SystemOutputFiles(), "/dev/full", header_);
    EXPECT_FALSE(IsRecording(recording));
    EXPECT_NE(reason.find("Could not write to /dev/full: the disk may be full"), std::string::npos) << reason;
}

// The path comes as UTF-8 from either front-end; Windows must get the same name.
TEST_F(RecordingTest, AFileNamedInChineseIsWrittenUnderThatName) {
    const fs::path file = folder_ / u8"放电 记录.csv";
    const std::u8string utf8 = file.u8string();
    // The path is handed over as the UTF-8 bytes of the name, in a plain std::string.
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), std::string(utf8.begin(), utf8.end()), header_), "");
    RecordReply(recording_, at1_, first_);
    EXPECT_EQ(recording_.lines, 1);
    StopRecording(recording_);
    // Read back through the path object, which names the file in the system's own encoding.
    EXPECT_EQ(FileText(file), kBom + header_ + CsvLine(at1_, first_));
}

TEST_F(RecordingTest, AFileThatCannotBeOpenedIsSaidWithWhatToDo) {
    // A folder can't be opened as a file, so the start is refused with the open error.
    const std::string reason = StartRecording(recording_, SystemOutputFiles(), folder_.string(), header_);  // a folder
    EXPECT_FALSE(IsRecording(recording_));
    EXPECT_NE(reason.find("Could not open " + folder_.string()), std::string::npos) << reason;
    EXPECT_NE(reason.find("Choose a folder you may write to"), std::string::npos) << reason;
}

TEST_F(RecordingTest, SplitByHourSwitchesFilesAtTheHourEachWithItsHeaderNoReadingLostOrDoubled) {
    const LocalTime before{2026, 12, 13, 22, 59, 59, 900, 60};
    const LocalTime onTheHour{2026, 12, 13, 23, 0, 0, 0, 60};
    const LocalTime after{2026, 12, 13, 23, 0, 1, 100, 60};
    // The path given is a base name; with SplitBy::Hour, the start time picks the first slot file.
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), Path("run.csv"), header_, SplitBy::Hour, before), "");
    EXPECT_EQ(recording_.path, Path("run_20261213_22.csv"));
    RecordReply(recording_, before, first_);
    // A reply exactly on the hour already belongs to the new hour's file.
    RecordReply(recording_, onTheHour, second_);
    RecordReply(recording_, after, first_);
    EXPECT_EQ(recording_.path, Path("run_20261213_23.csv"));
    // lines counts across both files of one recording.
    EXPECT_EQ(recording_.lines, 3);
    StopRecording(recording_);

    EXPECT_EQ(FileText(Path("run_20261213_22.csv")), kBom + header_ + CsvLine(before, first_));
    EXPECT_EQ(FileText(Path("run_20261213_23.csv")),
              kBom + header_ + CsvLine(onTheHour, second_) + CsvLine(after, first_));
    // The base name itself is not created.
    EXPECT_FALSE(fs::exists(Path("run.csv")));
}

TEST_F(RecordingTest, ASlotFileOfAnotherKindStopsTheSplitRecordingWithTheReason) {
    // The next day's slot file already holds someone else's text.
    WriteFile(Path("run_20261214.csv"), "notes\r\n");
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), Path("run.csv"), header_, SplitBy::Day, at1_), "");
    RecordReply(recording_, at1_, first_);
    // A reply 5 ms after midnight moves to that slot, which is refused like any foreign file.
    RecordReply(recording_, {2026, 12, 14, 0, 0, 0, 5, 60}, second_);
    EXPECT_FALSE(IsRecording(recording_));
    EXPECT_NE(recording_.stopReason.find("run_20261214.csv"), std::string::npos) << recording_.stopReason;
    // The foreign file is left as it was.
    EXPECT_EQ(FileText(Path("run_20261214.csv")), "notes\r\n");
}

TEST(SlotPath, PutsTheDateOrTheHourBeforeTheFilesOwnExtension) {
    const LocalTime t{2026, 3, 4, 5, 6, 7, 8, 0};
    struct Case {
        const char* path;
        SplitBy split;
        const char* slot;
    };
    for (const Case& c : {
             // The slot goes before the last extension of the file name only. A dot in a folder
             // name doesn't count, and a name starting with a dot has no extension, so the slot
             // goes at its end. For example, run.old.csv becomes run.old_20260304.csv, with the
             // hour added as _05.
             Case{"run.csv", SplitBy::None, "run.csv"},
             Case{"run.csv", SplitBy::Day, "run_20260304.csv"},
             Case{"run.csv", SplitBy::Hour, "run_20260304_05.csv"},
             Case{"/data/v1.2/run", SplitBy::Day, "/data/v1.2/run_20260304"},
             Case{"C:\\logs.d\\run.old.csv", SplitBy::Day, "C:\\logs.d\\run.old_20260304.csv"},
             Case{"/data/.hidden", SplitBy::Hour, "/data/.hidden_20260304_05"},
         }) {
        EXPECT_EQ(SlotPath(c.path, c.split, t), c.slot) << c.path;
    }
}

TEST_F(RecordingTest, SumsUpTheRunRecordedSoFarInOneLine) {
    ASSERT_EQ(StartRecording(recording_, SystemOutputFiles(), Path("run.csv"), header_), "");
    // No summary exists before the first reply is recorded.
    EXPECT_EQ(RecordingSummaryLine(recording_), "");
    RecordReply(recording_, at1_, first_);
    RecordReply(recording_, at2_, second_);
    const std::string line = RecordingSummaryLine(recording_);
    // The two replies recorded count as 2 readings.
    EXPECT_NE(line.find("2 readings, 0 gaps"), std::string::npos) << line;
    EXPECT_TRUE(line.starts_with("Charged ")) << line;
    StopRecording(recording_);
    // Stopping clears the summary.
    EXPECT_EQ(RecordingSummaryLine(recording_), "");
}

}  // namespace
