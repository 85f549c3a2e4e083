#include "control/file_names.h"

#include <gtest/gtest.h>

namespace {

// Fields padded to their width, so that names sort as the times do; the
// milliseconds and the offset are not part of the name.
TEST(FileNames, AreStampedWithTheLocalTimeToTheSecond) {
    const LocalTime morning{2026, 5, 20, 4, 5, 9, 125, 120};
    EXPECT_EQ(RecordingFileName(morning), "qavn_20260520_040509.csv");
    EXPECT_EQ(TrafficFileName(morning), "qavn_traffic_20260520_040509.txt");
    EXPECT_EQ(RecordingFileName({2026, 12, 31, 23, 59, 59, 999, -300}), "qavn_20261231_235959.csv");
}

}  // namespace
