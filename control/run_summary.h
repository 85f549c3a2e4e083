#pragma once
// A run of readings summed up, from the readings alone: the logger's own as
// they come, or a recording's read back. Current is integrated over time by
// the trapezoid rule; a gap longer than three intervals is not bridged.
// Charged is while the current is positive as the meter signs it, discharged
// while it is negative. A reading with a value the meter cannot give, or a
// time outside the run, is left out and counted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/reading_csv.h"

// One reading as the summary needs it.
struct RunReading {
    double utcSeconds = 0;
    std::string time;  // as IsoTimeText writes it
    std::optional<double> voltage, current, temperature, temperature2;
};
// The quantities of the registers in `rows` only: a reading heard on another master's line has some.
RunReading RunReadingOf(const LocalTime& time, const DecodedReply& reply,
                        const std::bitset<kRegisterCount>& rows = kEveryRegister);

struct RunSummary {
    std::string start, end;  // "" before the first reading
    double durationSeconds = 0;
    long long readings = 0;
    long long gaps = 0;              // steps longer than three intervals, left out of the sums
    long long valuesOutOfRange = 0;  // readings left out: a value outside what the meter's registers give
    long long timesOutsideRun = 0;   // readings left out: stamped outside the run (see RunSummer::Add)
    double ahCharged = 0, ahDischarged = 0, whCharged = 0, whDischarged = 0;
    std::optional<double> voltageStart, voltageEnd, voltageMin, voltageMax;
    std::optional<double> temperatureMin, temperatureMax, temperature2Min, temperature2Max;
    std::optional<double> coulombicEfficiency;  // Ah out / Ah in; none unless both happened
};

// Sums readings in time order without keeping them. With no interval given,
// the interval is learnt as the middle step of the first readings.
class RunSummer {
public:
    explicit RunSummer(std::optional<double> intervalSeconds = std::nullopt) : interval_(intervalSeconds) {}
    void Add(const RunReading& reading);
    RunSummary Summary() const;

private:
    void Take(const RunReading& reading);
    void Sum(const RunReading& reading);

    std::optional<double> interval_;
    std::optional<RunReading> doubted_;  // a reading whose time the next one confirms or not
    std::optional<double> lastTaken_;    // the time of the last reading taken into the run
    std::vector<RunReading> learning_;   // held until the interval is known
    RunSummary summary_;
    std::optional<RunReading> last_;
};

// {"start":…,"end":…,"duration_s":…,…,"coulombic_efficiency":null}
std::string RunSummaryJson(const RunSummary& summary);
// The same for a person, one quantity a line, in the program's language.
std::string RunSummaryText(const RunSummary& summary);

// The same in one line: "Charged 2.000 Ah 24.000 Wh, discharged …; 5401 readings, 0 gaps".
std::string RunSummaryLine(const RunSummary& summary);

// Reads recordings of the window or the logger (the CSV of reading_csv.h)
// line by line.
class RecordingReader {
public:
    // The header line (its byte order mark allowed); false when it is not a recording's.
    bool Header(std::string_view line);
    // A reading line after the header; none for a line that is not one.
    std::optional<RunReading> Reading(std::string_view line) const;

private:
    std::vector<int> columns_;  // per quantity (voltage, current, both temperatures): its field, -1 when absent
};
