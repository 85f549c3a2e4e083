#include "control/shown_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "tests/fakes/test_host.h"
#include "tests/support/decoded_replies.h"

namespace {

namespace fs = std::filesystem;

// The lamp's tooltip tells a recording from its start to its stop, with the
// lines written, and the file begins with the header of the map in use.
TEST(ShownRecording, TheLampSaysItRecordsFromStartToStop) {
    const fs::path folder = fs::temp_directory_path() / "shown_recording_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = (folder / "run.csv").string();
    TestHost t;
    Recording recording;
    const auto tip = [&t] { return t.window.At(control::kLamp).toolTip; };

    ASSERT_EQ(StartShownRecording(t.host, recording, path), "");
    EXPECT_NE(tip().find("Recording to " + path + ": 0 lines."), std::string::npos) << tip();
    RecordShownReply(t.host, recording, LocalTime{2026, 12, 14, 2, 30, 0, 0, 0}, DecodeWithBuiltInMap(PackInUse()));
    ShowLampState(t.host);
    EXPECT_NE(tip().find(": 1 line."), std::string::npos) << tip();

    StopShownRecording(t.host, recording);
    EXPECT_EQ(tip().find("Recording"), std::string::npos) << tip();
    std::stringstream text;
    {
        std::ifstream file(path, std::ios::binary);
        text << file.rdbuf();
    }  // closed before its folder goes: Windows removes no open file
    EXPECT_EQ(text.str().find(CsvHeader(t.program().registerMap)), 3u) << "after the byte order mark";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
