/*
 * Formats the proposed save-file names from a prefix, the zero-padded local time and an extension.
 */
#include "control/file_names.h"

#include <cstdio>

namespace {

std::string StampedName(const char* prefix, const LocalTime& now, const char* extension) {
    char name[64];
    // Zero padding keeps every name the same width, so names sort by time; the longest is 32
    // characters.
    std::snprintf(name, sizeof name, "%s%04d%02d%02d_%02d%02d%02d.%s", prefix, now.year, now.month, now.day, now.hour,
                  now.minute, now.second, extension);
    return name;
}

}  // namespace

std::string RecordingFileName(const LocalTime& now) { return StampedName("qavn_", now, kRecordingFileExtension); }

std::string TrafficFileName(const LocalTime& now) { return StampedName("qavn_traffic_", now, kTrafficFileExtension); }
