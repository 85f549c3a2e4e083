#pragma once
// What the listener heard as the console program writes it: readings of some registers and the master's writes,
// as CSV, JSON lines and an aligned table, and the run's tally.
#include <string>

#include "control/listening/heard_meters.h"
#include "control/reading_texts.h"

// A reading heard: the CSV line with the registers it did not show empty.
std::string HeardCsvLine(const LocalTime& time, const HeardReading& reading);
// {"address":1,"time":…,"registers":[only those shown],"withheld":["0003H",…]}; "withheld" only when some were.
std::string HeardJsonLine(const LocalTime& time, const HeardReading& reading);
// "Meter 1", the time, the rows shown, and a line naming the rows withheld.
std::string HeardTableText(const ColumnTitles& titles, const LocalTime& time, const HeardReading& reading);

// {"address":1,"write":{"register":"0009H","value":150,"echoed":true}}; a refused write adds "exception":code.
std::string HeardWriteJson(const HeardWrite& write);
// "» 2026-12-13T22:14:50.123+01:00 meter 1 write 0009H 电池预设标称容量: 150 (echoed)", marked for the table.
std::string HeardWriteLine(const LocalTime& time, const HeardWrite& write, const RegisterMap& map);

struct ListenTally {
    long long readings = 0;  // written
    long long writes = 0;
    long long refused = 0;  // reads the meter refused
    TrafficCounts traffic;
};
std::string ListenTallyText(const ListenTally& tally, long long elapsedMs);
// {"listened":{"readings":…,"writes":…,"refused":…,"skipped_bytes":…,"unmatched_frames":…}}
std::string ListenTallyJson(const ListenTally& tally);
