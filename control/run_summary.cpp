/*
 * Turns a recording's readings into a run summary, and reads recorded CSV lines back into
 * readings. RunSummer::Add rejects readings outside the meter's ranges. It holds back a reading
 * whose time does not follow the last one taken, until the next reading confirms or refutes it.
 * Take holds the first 21 readings to learn the usual step; after that, Sum adds each reading to
 * the totals, integrating current and power by trapezoids into charged and discharged Ah and Wh.
 * Summary works on a copy, so the summer keeps collecting. RecordingReader::Header must find the
 * columns before Reading can fill them.
 */
#include "control/run_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "control/watch_limits.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

constexpr double kSecondsPerHour = 3600;
// A step longer than three learnt intervals is a gap: at a 10 s interval, a 31 s step is not
// integrated but a 30 s step is.
constexpr double kLongestBridgedIntervals = 3;
// Readings are held until there are 21, which gives MiddleStep 20 steps.
constexpr size_t kLearntFromSteps = 20;
constexpr double kLargestWhole = 9e18;  // below the largest long long, 9.22e18
constexpr int kTemperatureRegister = 0x05;
constexpr int kTemperature2Register = 0x06;
// The farthest step between readings that is still one run; the logger reads at least once a day.
constexpr double kFarthestStepSeconds = 7 * 86400.0;

// What the meter's 16-bit registers decode to at their fewest decimal places:
// voltage 0 to 65535; current signed by the format register, -65535 to 65535;
// a temperature +0.0 to +409.5, or from 4096 up negative, down to -6143.9.
struct Bounds {
    // Both ends are inclusive.
    double low, high;
};
constexpr Bounds kVoltageBounds{0, 65535}, kCurrentBounds{-65535, 65535}, kTemperatureBounds{-6143.9, 409.5};

// An absent value passes, so a reading is judged only on the quantities it has.
bool Within(const std::optional<double>& value, Bounds bounds) {
    return !value || (*value >= bounds.low && *value <= bounds.high);
}

bool WithinMeterRange(const RunReading& r) {
    return Within(r.voltage, kVoltageBounds) && Within(r.current, kCurrentBounds) &&
           Within(r.temperature, kTemperatureBounds) && Within(r.temperature2, kTemperatureBounds);
}

// Whether `later` follows a reading taken at `seconds` as a run goes on.
bool Follows(double seconds, const RunReading& later) {
    // A zero step follows; a backward step, or one longer than a week, does not.
    const double step = later.utcSeconds - seconds;
    return step >= 0 && step <= kFarthestStepSeconds;
}

// The area under a straight line from a to b over dt, split at its zero:
// the positive part and the negative part (as a positive number).
std::pair<double, double> SignedAreas(double a, double b, double dt) {
    // Trapezoid areas: a=2, b=-2, dt=10 cross zero at 5 and give {5, 5}.
    if (a >= 0 && b >= 0) return {(a + b) / 2 * dt, 0};
    if (a <= 0 && b <= 0) return {0, -(a + b) / 2 * dt};
    // Here a and b have opposite signs, so a - b is never zero.
    const double zeroAt = dt * a / (a - b);
    const double first = a / 2 * zeroAt;
    const double second = b / 2 * (dt - zeroAt);
    // When a is negative, first is the negative area and second the positive one, hence the swap.
    return a > 0 ? std::pair{first, -second} : std::pair{second, -first};
}

void Widen(std::optional<double>& low, std::optional<double>& high, const std::optional<double>& value) {
    if (!value) return;
    // The first present value sets both ends.
    low = low ? std::min(*low, *value) : *value;
    high = high ? std::max(*high, *value) : *value;
}

// The middle step between readings (the lower of the two middle ones); none for fewer than two.
std::optional<double> MiddleStep(const std::vector<RunReading>& readings) {
    std::vector<double> steps;
    for (size_t i = 1; i < readings.size(); ++i) steps.push_back(readings[i].utcSeconds - readings[i - 1].utcSeconds);
    if (steps.empty()) return std::nullopt;
    // Steps 10, 10, 11, 60 give middle index 1, so the result is 10, the lower of the two middle
    // steps.
    const auto middle = steps.begin() + static_cast<long>((steps.size() - 1) / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

std::optional<double> NumberOf(const DecodedReply& reply, int address) {
    // Rows are indexed by register address; a row without a reading gives none.
    const DecodedRow& row = reply.rows[static_cast<size_t>(address)];
    if (!row.reading) return std::nullopt;
    return row.reading->number;
}

// "-12.345" with `decimals` places.
std::string NumberText(double value, int decimals) {
    // The magnitude is rounded first, and the minus sign is added only when something is left, so
    // -0.0004 at three places prints without a minus.
    const double scaled = std::round(std::abs(value) * std::pow(10, decimals));
    // The negated compare also sends NaN and infinity to to_chars.
    if (!(scaled < kLargestWhole)) {  // past what a long long holds: the double's own digits
        char text[400];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
        return {text, end};
    }
    const std::string digits = FixedText(static_cast<long long>(scaled), decimals);
    return (value < 0 && scaled > 0 ? "-" : "") + digits;
}

std::string JsonNumber(const std::optional<double>& value, int decimals) {
    return value ? NumberText(*value, decimals) : "null";
}
std::string ShownNumber(const std::optional<double>& value, int decimals) {
    return value ? NumberText(*value, decimals) : "-";
}

std::string JsonString(const std::string& text) { return text.empty() ? "null" : "\"" + text + "\""; }

// RFC 4180 fields of one line (without its line end).
std::vector<std::string> CsvFieldsOf(std::string_view line) {
    // Starts with one empty field, so an empty line gives one field and a trailing comma adds an
    // empty last field. Inside quotes a doubled quote is a literal quote, so a,"b,""c""" gives a
    // and b,"c".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

RunReading RunReadingOf(const LocalTime& time, const DecodedReply& reply, const std::bitset<kRegisterCount>& rows) {
    // Registers not set in `rows` stay absent, so they are neither range-checked nor summed.
    const auto shown = [&](int a) { return rows.test(static_cast<size_t>(a)) ? NumberOf(reply, a) : std::nullopt; };
    RunReading reading{UtcSecondsOf(time), IsoTimeText(time), {}, {}, {}, {}};
    reading.voltage = shown(kVoltageRegister);
    reading.current = shown(kCurrentRegister);
    reading.temperature = shown(kTemperatureRegister);
    reading.temperature2 = shown(kTemperature2Register);
    return reading;
}

// Outside the run: before the last taken or a week after it, unless the next goes on from it, not the last (clock set).
void RunSummer::Add(const RunReading& reading) {
    // A refused reading is only counted; it changes neither the last taken time nor the doubted
    // reading.
    if (!WithinMeterRange(reading)) {
        ++summary_.valuesOutOfRange;
        return;
    }
    const bool goesOn = lastTaken_ && Follows(*lastTaken_, reading);
    if (doubted_) {
        // The new reading does not go on from the last one taken but does follow the doubted one,
        // so the clock was set. For example, last taken 12:00, doubted 09:00 and new 09:01 takes
        // both.
        if (!goesOn && Follows(doubted_->utcSeconds, reading)) {
            Take(*std::exchange(doubted_, std::nullopt));
            Take(reading);
            return;
        }
        // Otherwise the doubted reading was out of line and is dropped, and the new reading is
        // judged on its own below.
        ++summary_.timesOutsideRun;
        doubted_.reset();
    }
    // The first reading too waits for the next to confirm its time.
    if (goesOn) {
        Take(reading);
    } else {
        doubted_ = reading;
    }
}

// lastTaken_ moves even while learning, so Add's checks use readings that are not yet summed.
void RunSummer::Take(const RunReading& reading) {
    lastTaken_ = reading.utcSeconds;
    if (interval_) {
        Sum(reading);
        return;
    }
    learning_.push_back(reading);
    if (learning_.size() <= kLearntFromSteps) return;
    interval_ = MiddleStep(learning_);
    // The held readings are summed in order, now with the learnt interval available for the gap
    // test.
    for (const RunReading& held : std::exchange(learning_, {})) Sum(held);
}

void RunSummer::Sum(const RunReading& reading) {
    RunSummary& s = summary_;
    if (s.readings == 0) {
        s.start = reading.time;
        s.voltageStart = reading.voltage;
    }
    ++s.readings;
    s.end = reading.time;
    s.voltageEnd = reading.voltage;
    Widen(s.voltageMin, s.voltageMax, reading.voltage);
    Widen(s.temperatureMin, s.temperatureMax, reading.temperature);
    Widen(s.temperature2Min, s.temperature2Max, reading.temperature2);
    if (last_) {
        const double dt = reading.utcSeconds - last_->utcSeconds;
        // This happens when Add takes a doubted reading after a clock change; that step counts as
        // a gap and adds no duration.
        const bool clockSet = dt < 0 || dt > kFarthestStepSeconds;  // the run goes on, but not this step
        if (!clockSet) s.durationSeconds += dt;
        // A long step adds to the duration but not to the Ah and Wh totals; a zero step integrates
        // nothing.
        if (clockSet || (interval_ && dt > kLongestBridgedIntervals * *interval_)) {
            ++s.gaps;
        } else if (dt > 0 && last_->current && reading.current) {
            // Positive current charges: 2 A held for 1800 s is 3600 A·s, which is 1 Ah charged.
            const auto [in, out] = SignedAreas(*last_->current, *reading.current, dt);
            s.ahCharged += in / kSecondsPerHour;
            s.ahDischarged += out / kSecondsPerHour;
            if (last_->voltage && reading.voltage) {
                const auto [win, wout] =
                    SignedAreas(*last_->current * *last_->voltage, *reading.current * *reading.voltage, dt);
                s.whCharged += win / kSecondsPerHour;
                s.whDischarged += wout / kSecondsPerHour;
            }
        }
    }
    last_ = reading;
}

// Summary finishes a copy, so the summer's own state is untouched and later Adds go on as if it
// had never been called.
RunSummary RunSummer::Summary() const {
    // Too few readings to learn the interval from: their own middle step serves.
    RunSummer whole = *this;
    // A doubted last reading is in the run only when it is the run's one reading.
    if (whole.doubted_) {
        // Once anything has been taken, an unresolved last reading is counted outside the run
        // instead of being summed.
        if (whole.lastTaken_) {
            ++whole.summary_.timesOutsideRun;
        } else {
            whole.Take(*whole.doubted_);
        }
    }
    if (!interval_) {
        whole.interval_ = MiddleStep(learning_);
        for (const RunReading& held : learning_) whole.Sum(held);
    }
    RunSummary s = whole.summary_;
    // Needs both directions: 10 Ah charged and 9.5 Ah discharged give 0.95, shown as 95.0 %.
    if (s.ahCharged > 0 && s.ahDischarged > 0) s.coulombicEfficiency = s.ahDischarged / s.ahCharged;
    return s;
}

// Ah and Wh are written to six places, voltages to three, temperatures to two and efficiency to
// four; absent values and empty times become null.
std::string RunSummaryJson(const RunSummary& s) {
    return "{\"start\":" + JsonString(s.start) + ",\"end\":" + JsonString(s.end) +
           ",\"duration_s\":" + NumberText(s.durationSeconds, 3) + ",\"readings\":" + DecimalText(s.readings) +
           ",\"gaps\":" + DecimalText(s.gaps) + ",\"values_out_of_range\":" + DecimalText(s.valuesOutOfRange) +
           ",\"times_outside_run\":" + DecimalText(s.timesOutsideRun) +
           ",\"ah_charged\":" + NumberText(s.ahCharged, 6) + ",\"ah_discharged\":" + NumberText(s.ahDischarged, 6) +
           ",\"wh_charged\":" + NumberText(s.whCharged, 6) + ",\"wh_discharged\":" + NumberText(s.whDischarged, 6) +
           ",\"voltage_start\":" + JsonNumber(s.voltageStart, 3) + ",\"voltage_end\":" + JsonNumber(s.voltageEnd, 3) +
           ",\"voltage_min\":" + JsonNumber(s.voltageMin, 3) + ",\"voltage_max\":" + JsonNumber(s.voltageMax, 3) +
           ",\"temperature_min\":" + JsonNumber(s.temperatureMin, 2) +
           ",\"temperature_max\":" + JsonNumber(s.temperatureMax, 2) +
           ",\"temperature2_min\":" + JsonNumber(s.temperature2Min, 2) +
           ",\"temperature2_max\":" + JsonNumber(s.temperature2Max, 2) +
           ",\"coulombic_efficiency\":" + JsonNumber(s.coulombicEfficiency, 4) + "}";
}

std::string RunSummaryText(const RunSummary& s) {
    // 3725 s reads 01:02:05; hours are not wrapped into days.
    const auto seconds = static_cast<long long>(std::llround(s.durationSeconds));
    const std::string duration =
        TwoDigitText(seconds / 3600) + ":" + TwoDigitText(seconds / 60 % 60) + ":" + TwoDigitText(seconds % 60);
    // The refusal note is appended only when some value or time was left out.
    const std::string leftOut = s.valuesOutOfRange + s.timesOutsideRun == 0
                                    ? ""
                                    : Say(Message::RunSummaryRefused, {{"values", DecimalText(s.valuesOutOfRange)},
                                                                       {"times", DecimalText(s.timesOutsideRun)}});
    return Say(Message::RunSummaryLines,
               {{"start", s.start.empty() ? "-" : s.start},
                {"end", s.end.empty() ? "-" : s.end},
                {"duration", duration},
                {"readings", DecimalText(s.readings)},
                {"gaps", DecimalText(s.gaps)},
                {"ah_charged", NumberText(s.ahCharged, 3)},
                {"ah_discharged", NumberText(s.ahDischarged, 3)},
                {"wh_charged", NumberText(s.whCharged, 3)},
                {"wh_discharged", NumberText(s.whDischarged, 3)},
                {"voltage_start", ShownNumber(s.voltageStart, 2)},
                {"voltage_end", ShownNumber(s.voltageEnd, 2)},
                {"voltage_min", ShownNumber(s.voltageMin, 2)},
                {"voltage_max", ShownNumber(s.voltageMax, 2)},
                {"temperature_min", ShownNumber(s.temperatureMin, 1)},
                {"temperature_max", ShownNumber(s.temperatureMax, 1)},
                {"temperature2_min", ShownNumber(s.temperature2Min, 1)},
                {"temperature2_max", ShownNumber(s.temperature2Max, 1)},
                {"efficiency", s.coulombicEfficiency ? NumberText(*s.coulombicEfficiency * 100, 1) + " %" : "-"}}) +
           leftOut;
}

std::string RunSummaryLine(const RunSummary& s) {
    return Say(Message::RunSummaryShort, {{"ah_charged", NumberText(s.ahCharged, 3)},
                                          {"wh_charged", NumberText(s.whCharged, 3)},
                                          {"ah_discharged", NumberText(s.ahDischarged, 3)},
                                          {"wh_discharged", NumberText(s.whDischarged, 3)},
                                          {"readings", DecimalText(s.readings)},
                                          {"gaps", DecimalText(s.gaps)}});
}

bool RecordingReader::Header(std::string_view line) {
    // The byte order mark the recorder writes is stripped, so the first field compares plainly.
    if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
    const std::vector<std::string> fields = CsvFieldsOf(line);
    // A line whose first field is not the time column's name leaves columns_ unchanged.
    if (fields.empty() || fields[0] != "时间") return false;
    columns_.clear();
    for (const int address : {kVoltageRegister, kCurrentRegister, kTemperatureRegister, kTemperature2Register}) {
        // Each quantity's column is the first whose name begins with its register's address name
        // and a space, or -1 when there is none. The order is voltage, current, temperature,
        // second temperature.
        const std::string lead = RegisterAddressName(address) + " ";
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const std::string& field) { return field.starts_with(lead); });
        columns_.push_back(found == fields.end() ? -1 : static_cast<int>(found - fields.begin()));
    }
    return true;
}

std::optional<RunReading> RecordingReader::Reading(std::string_view line) const {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const std::vector<std::string> fields = CsvFieldsOf(line);
    size_t used = 0;
    // CsvFieldsOf always gives at least one field. The whole first field must parse as a time, so
    // trailing text rejects the line.
    const std::optional<LocalTime> time = LocalTimeOfText(fields[0], used);
    if (!time || used != fields[0].size()) return std::nullopt;
    RunReading reading{UtcSecondsOf(*time), fields[0], {}, {}, {}, {}};
    std::optional<double>* quantities[] = {&reading.voltage, &reading.current, &reading.temperature,
                                           &reading.temperature2};
    for (size_t q = 0; q < columns_.size(); ++q) {
        const int column = columns_[q];
        // A column past this line's fields, or one that Header did not find, leaves its quantity
        // absent.
        if (column >= 0 && static_cast<size_t>(column) < fields.size()) {
            *quantities[q] = FiniteNumberOfText(fields[static_cast<size_t>(column)]);
        }
    }
    return reading;
}
