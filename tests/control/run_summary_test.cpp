/*
 * Checks how a run of timed readings is summed into charge and energy in each direction, counted,
 * and written out as JSON and text. Readings pass one by one through RunSummer::Add, and Summary
 * gives the totals. A fixed interval, or none so that the step is learnt, decides which pauses
 * count as gaps. The tests also cover readings left out for a value outside the meter's range or a
 * time outside the run, a clock set mid-run, and RecordingReader turning a logged CSV line back
 * into a reading.
 */
#include "control/run_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "registers/register_map.h"
#include "tests/support/decoded_replies.h"

namespace {

constexpr double kStart = 1'797'000'000;  // some moment in 2026

// Builds a reading that many seconds into the run, labelled t plus the whole second, with the two
// temperatures fixed at 25 and 20.
RunReading At(double second, double volts, double amps) {
    const auto whole = static_cast<long long>(second);
    return RunReading{kStart + second, "t" + std::to_string(whole), volts, amps, 25.0, 20.0};
}

// 1 h at 2 A, then 30 min at -4 A, a reading a second, 12 V throughout.
std::vector<RunReading> ChargeThenDischarge() {
    std::vector<RunReading> readings;
    for (int s = 0; s <= 3600; ++s) readings.push_back(At(s, 12, 2));
    for (int s = 3601; s <= 5400; ++s) readings.push_back(At(s, 12, -4));
    return readings;
}

// Feeds the readings in order and takes the summary; the interval defaults to one second, and
// nullopt makes the summer learn it.
RunSummary SumOf(const std::vector<RunReading>& readings, std::optional<double> interval = 1.0) {
    RunSummer summer(interval);
    for (const RunReading& reading : readings) summer.Add(reading);
    return summer.Summary();
}

TEST(RunSummary, AChargeThenADischargeGivesTheHandComputedAmpHours) {
    const RunSummary s = SumOf(ChargeThenDischarge());
    // The step from 2 A to -4 A crosses zero at a third of its second.
    EXPECT_NEAR(s.ahCharged, 2.0 + 1.0 / 3 / 3600, 1e-9);
    // Discharging: 1799 whole seconds at 4 A give 2 - 4/3600 Ah, plus the triangle from zero to -4
    // A over the other two thirds, 4 x 2/3 / 2 = 4/3 A·s.
    EXPECT_NEAR(s.ahDischarged, 2.0 - 4.0 / 3600 + 4.0 / 3 / 3600, 1e-9);
    // The voltage is 12 V throughout, so the watt-hours are twelve times the amp-hours.
    EXPECT_NEAR(s.whCharged, 12 * s.ahCharged, 1e-9);
    EXPECT_NEAR(s.whDischarged, 12 * s.ahDischarged, 1e-9);
    EXPECT_EQ(s.readings, 5401);
    EXPECT_EQ(s.gaps, 0);
    EXPECT_DOUBLE_EQ(s.durationSeconds, 5400);
    EXPECT_EQ(s.start, "t0");
    EXPECT_EQ(s.end, "t5400");
    ASSERT_TRUE(s.coulombicEfficiency);
    // Discharged over charged comes to about 0.9996, within the tolerance of 1.
    EXPECT_NEAR(*s.coulombicEfficiency, 1.0, 0.001);

    const std::string json = RunSummaryJson(s);
    // The JSON writes six decimal places, so 2 + 1/10800 rounds to 2.000093.
    EXPECT_NE(json.find("\"ah_charged\":2.000093,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"readings\":5401,\"gaps\":0,"), std::string::npos) << json;
    // The text keeps three places, so the same charge reads as 2.000 Ah.
    EXPECT_NE(RunSummaryText(s).find("2.000 Ah"), std::string::npos) << RunSummaryText(s);
}

TEST(RunSummary, AGapLongerThanThreeIntervalsIsCountedAndNotBridged) {
    std::vector<RunReading> readings{At(0, 12, 2), At(1, 12, 2), At(4, 12, 2), At(9, 12, 2), At(10, 12, 2)};
    const RunSummary s = SumOf(readings);
    EXPECT_EQ(s.gaps, 1);                             // 4 -> 9 is five intervals
    EXPECT_NEAR(s.ahCharged, 2.0 * 5 / 3600, 1e-12);  // 0-1, 1-4 (three intervals: bridged), 9-10
    // The duration still spans the first to the last reading, gap included, although the gap adds
    // no charge.
    EXPECT_DOUBLE_EQ(s.durationSeconds, 10);
}

TEST(RunSummary, OneDirectionAloneHasNoEfficiencyAndMissingValuesAreNull) {
    RunReading without = At(1, 12, 2);
    // The middle reading lacks voltage and the second temperature, so min and max come from the
    // other two readings, and temperature2_max stays 20, written with two places.
    without.temperature2.reset();
    without.voltage.reset();
    const RunSummary s = SumOf({At(0, 12.5, 2), without, At(2, 11.5, 2)});
    EXPECT_FALSE(s.coulombicEfficiency);
    EXPECT_EQ(s.ahDischarged, 0);
    EXPECT_DOUBLE_EQ(*s.voltageMin, 11.5);
    EXPECT_DOUBLE_EQ(*s.voltageMax, 12.5);
    const std::string json = RunSummaryJson(s);
    EXPECT_NE(json.find("\"coulombic_efficiency\":null}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"temperature2_max\":20.00,"), std::string::npos) << json;
    // An empty summary writes null for start and end; position 1 is just after the opening brace.
    EXPECT_EQ(RunSummaryJson(RunSummary{}).find("\"start\":null,\"end\":null,"), 1u);
}

TEST(RunSummary, WithoutAnIntervalItLearnsItFromTheSteps) {
    // The logger's files carry no interval: a gap still shows against the usual step.
    std::vector<RunReading> readings;
    // 30 readings two seconds apart, then 30 more after a 42 s pause, which is 21 steps of the
    // learnt 2 s.
    for (int s = 0; s < 60; s += 2) readings.push_back(At(s, 12, 1));
    for (int s = 100; s < 160; s += 2) readings.push_back(At(s, 12, 1));
    const RunSummary learnt = SumOf(readings, std::nullopt);
    EXPECT_EQ(learnt.gaps, 1);
    EXPECT_EQ(learnt.readings, 60);
    EXPECT_NEAR(learnt.ahCharged, SumOf(readings, 2.0).ahCharged, 1e-12);
    // Even with only three readings, a 28 s step after a 2 s one counts as a gap.
    EXPECT_EQ(SumOf({At(0, 12, 1), At(2, 12, 1), At(30, 12, 1)}, std::nullopt).gaps, 1);  // few readings too
}

TEST(RunSummary, AValueTheMeterCannotGiveLeavesItsReadingOutCountedAndSaid) {
    // Each breaks one bound: what the meter's registers decode to.
    struct Case {
        const char* name;
        double volts, amps, celsius;
    };
    for (const Case& c : {Case{"voltage 1e20", 1e20, 2, 25}, Case{"negative voltage", -0.01, 2, 25},
                          Case{"current", 12, 65536, 25}, Case{"negative current", 12, -65536, 25},
                          Case{"temperature", 12, 2, 409.6}, Case{"negative temperature", 12, 2, -6144}}) {
        // The bad values go into the third reading, so 3 readings remain, and the charge covers
        // 0-1 and 1-3: 3 seconds at 2 A.
        std::vector<RunReading> readings{At(0, 12, 2), At(1, 12, 2), At(2, c.volts, c.amps), At(3, 12, 2)};
        // At fixes 25 °C, so the temperature is overwritten here, and each temperature case breaks
        // only its own bound.
        readings[2].temperature = c.celsius;
        const RunSummary s = SumOf(readings);
        EXPECT_EQ(s.valuesOutOfRange, 1) << c.name;
        EXPECT_EQ(s.readings, 3) << c.name;
        EXPECT_EQ(s.gaps, 0) << c.name;  // 1 -> 3 is two intervals: bridged
        EXPECT_NEAR(s.ahCharged, 2.0 * 3 / 3600, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(*s.voltageMax, 12) << c.name;
        EXPECT_DOUBLE_EQ(*s.temperatureMax, 25) << c.name;
        EXPECT_NE(RunSummaryText(s).find("1 with a value outside the meter's range, 0 with a time outside"),
                  std::string::npos)
            << RunSummaryText(s);
        EXPECT_NE(RunSummaryJson(s).find("\"values_out_of_range\":1,\"times_outside_run\":0,"), std::string::npos);
    }
    // The bounds themselves are readings.
    RunReading edge = At(1, 65535, -65535);
    edge.temperature = -6143.9;
    edge.temperature2 = 409.5;
    EXPECT_EQ(SumOf({At(0, 0, 65535), edge}).valuesOutOfRange, 0);
    // The Left out sentence appears only when something was left out.
    EXPECT_EQ(RunSummaryText(SumOf({At(0, 12, 2), At(1, 12, 2)})).find("Left out"), std::string::npos);

    // Sums past what a long long holds at six places stay plain numbers, not a wrapped negative one.
    RunSummary huge;
    huge.whCharged = 1e13;
    EXPECT_NE(RunSummaryJson(huge).find("\"wh_charged\":10000000000000.000000,"), std::string::npos)
        << RunSummaryJson(huge);
}

TEST(RunSummary, AReadingStampedOutsideTheRunIsLeftOutWhereverItLies) {
    // Adding this to a reading's stamp places it an hour plus its second after the epoch, far
    // before every other reading.
    constexpr double kYears57 = -kStart + 3600;  // 1970-01-01T01:00Z
    struct Case {
        const char* name;
        size_t at;  // where the stray line lies among ten a second apart
        double offset;
    };
    for (const Case& c : {Case{"1970 first", 0, kYears57}, Case{"1970 in the middle", 5, kYears57},
                          Case{"1970 last", 9, kYears57}, Case{"a year ahead in the middle", 5, 365 * 86400.0},
                          Case{"a year ahead last", 9, 365 * 86400.0}, Case{"an hour back", 5, -3600}}) {
        std::vector<RunReading> readings;
        for (int s = 0; s < 10; ++s) readings.push_back(At(s, 12, 2));
        readings[c.at].utcSeconds += c.offset;
        readings[c.at].time = "stray";
        const RunSummary s = SumOf(readings);
        EXPECT_EQ(s.timesOutsideRun, 1) << c.name;
        EXPECT_EQ(s.readings, 9) << c.name;
        EXPECT_EQ(s.gaps, 0) << c.name;
        // Left out at either end, the run spans 1 to 9 or 0 to 8, eight seconds; in the middle it
        // still spans 0 to 9.
        const double seconds = c.at == 0 || c.at == 9 ? 8 : 9;  // the stray's neighbours are bridged
        EXPECT_DOUBLE_EQ(s.durationSeconds, seconds) << c.name;
        EXPECT_EQ(s.start, c.at == 0 ? "t1" : "t0") << c.name;
        EXPECT_EQ(s.end, c.at == 9 ? "t8" : "t9") << c.name;
        EXPECT_NEAR(s.ahCharged, 2.0 * seconds / 3600, 1e-12) << c.name;
        EXPECT_NE(RunSummaryText(s).find("0 with a value outside the meter's range, 1 with a time outside the run"),
                  std::string::npos)
            << RunSummaryText(s);
    }
}

TEST(RunSummary, AClockSetMidRunIsAGapNotAReadingLeftOut) {
    // The next reading follows the step, forward by a month or back by an hour: the clock was set.
    for (const double step : {30 * 86400.0, -3600.0}) {
        std::vector<RunReading> readings;
        for (int s = 0; s < 5; ++s) readings.push_back(At(s, 12, 2));
        for (int s = 5; s < 10; ++s) readings.push_back(At(s + step, 12, 2));
        const RunSummary s = SumOf(readings);
        EXPECT_EQ(s.timesOutsideRun, 0) << step;
        EXPECT_EQ(s.readings, 10) << step;
        EXPECT_EQ(s.gaps, 1) << step;
        EXPECT_DOUBLE_EQ(s.durationSeconds, 8) << "the step itself is no time of the run: " << step;
        EXPECT_NEAR(s.ahCharged, 2.0 * 8 / 3600, 1e-12) << step;
    }
    EXPECT_EQ(SumOf({At(0, 12, 2)}).readings, 1) << "a run of one reading has nothing to doubt it by";
}

TEST(RecordingReader, ReadsTheQuantitiesOfALoggedLine) {
    const RegisterMap& map = BuiltInRegisterMap();
    Registers registers = PackInUse();
    registers[0x05] = 4096 + 53;  // -5.3 ℃
    // The last field, 60, must come back as the +01:00 offset of the read time, and 123 as its
    // milliseconds.
    const LocalTime time{2026, 12, 13, 22, 14, 50, 123, 60};
    const DecodedReply reply = DecodeReply(ReadReply(registers), map);

    RecordingReader reader;
    // The header must be accepted before lines are read; a leading byte order mark does not stop
    // it matching the map's CSV header.
    ASSERT_TRUE(reader.Header(std::string(kUtf8ByteOrderMark) + CsvHeader(map)));
    const std::optional<RunReading> read = reader.Reading(CsvLine(time, reply));
    ASSERT_TRUE(read);
    // A reading built straight from the decoded reply is the reference the CSV round trip must
    // match.
    const RunReading direct = RunReadingOf(time, reply);
    EXPECT_EQ(read->time, "2026-12-13T22:14:50.123+01:00");
    EXPECT_DOUBLE_EQ(read->utcSeconds, direct.utcSeconds);
    EXPECT_DOUBLE_EQ(*read->voltage, *direct.voltage);
    EXPECT_DOUBLE_EQ(*read->current, *direct.current);
    EXPECT_DOUBLE_EQ(*read->temperature, -5.3);
    EXPECT_DOUBLE_EQ(*read->temperature2, *direct.temperature2);

    // A truncated line yields no reading rather than a partial one.
    EXPECT_FALSE(reader.Reading("2026-12-13T22:1"));  // a line cut short
    EXPECT_FALSE(RecordingReader().Header("name,value\r\n"));
}

}  // namespace
