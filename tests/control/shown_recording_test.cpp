#include "control/shown_recording.h"

#include <gtest/gtest.h>

#include <string>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "tests/fakes/fake_output_files.h"
#include "tests/fakes/test_host.h"
#include "tests/support/decoded_replies.h"

namespace {

// The lamp's tooltip tells a recording from its start to its stop, with the
// lines written, and the file begins with the header of the map in use.
TEST(ShownRecording, TheLampSaysItRecordsFromStartToStop) {
    const std::string path = "run.csv";
    FakeOutputFiles files;
    TestHost t;
    Recording recording;
    const auto tip = [&t] { return t.window.At(control::kLamp).toolTip; };

    ASSERT_EQ(StartShownRecording(t.host, recording, files, path), "");
    EXPECT_NE(tip().find("Recording to " + path + ": 0 lines."), std::string::npos) << tip();
    RecordShownReply(t.host, recording, LocalTime{2026, 12, 14, 2, 30, 0, 0, 0}, DecodeWithBuiltInMap(PackInUse()));
    ShowLampState(t.host);
    EXPECT_NE(tip().find(": 1 line."), std::string::npos) << tip();

    StopShownRecording(t.host, recording);
    EXPECT_EQ(tip().find("Recording"), std::string::npos) << tip();
    EXPECT_EQ(files.Text(path).value_or("").find(CsvHeader(t.program().registerMap)), 3u)
        << "after the byte order mark";
}

}  // namespace
