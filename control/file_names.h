#pragma once
// The names the save dialogs propose: what the file holds and the local time
// to the second, so that files made one after another sort by time.
#include <string>

#include "control/reading_csv.h"

inline constexpr char kRecordingFileExtension[] = "csv";
inline constexpr char kTrafficFileExtension[] = "txt";

// "qavn_20261214_031500.csv"
std::string RecordingFileName(const LocalTime& now);
// "qavn_traffic_20260520_140509.txt"
std::string TrafficFileName(const LocalTime& now);
