/*
 * Keeps each register's readings in two tiers. AddReply gives every numeric row a time no earlier
 * than the newest, appends it through AppendSample, which also feeds the block extremes, and then
 * calls FoldOldSamples. FoldOldSamples decides when the oldest samples become per-minute
 * summaries, and FoldBefore does the folding. After a fold the extremes are rebuilt from scratch,
 * because their indices count from the first sample kept. TrendBytes adds up the reserved sizes,
 * and RegisterName and NumericRegisters serve the tick list.
 */
#include "control/trend_series.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "registers/register_address.h"

namespace {

int DecimalsOf(const std::string& numberText) {
    const auto point = numberText.find('.');
    // Counts the characters after the first point: "12.50" gives 2 and "12" gives 0.
    return point == std::string::npos ? 0 : static_cast<int>(numberText.size() - point - 1);
}

}  // namespace

void AppendSample(TrendSeries& series, double seconds, double value) {
    // Room for the most the full-resolution part holds, at once: growing by
    // doubling would leave a third of it unused.
    if (series.samples.empty()) series.samples.reserve(kFullResolutionSamples + kFullResolutionSamples / 8 + 1);
    // The index passed is the sample's position once it is pushed. This must match the rebuild in
    // FoldBefore, which numbers the kept samples from 0.
    AddSample(series.extremes, static_cast<std::uint32_t>(series.samples.size()), value);
    series.samples.push_back({seconds, value});
}

// Minute 10 stands for 630 s, the middle of 600 to 660.
double MinuteSeconds(const MinuteSummary& summary) { return summary.minute * 60.0 + 30.0; }

namespace {

// Folds the samples before `before` (a minute's start) into minute summaries.
void FoldBefore(TrendSeries& series, double before) {
    // The binary search relies on times never decreasing. end is the first sample at or after
    // `before`.
    const auto end = std::lower_bound(series.samples.begin(), series.samples.end(), before,
                                      [](const TrendSample& sample, double t) { return sample.seconds < t; });
    if (end == series.samples.begin()) return;
    for (auto first = series.samples.begin(); first != end;) {
        const auto minute = static_cast<std::int32_t>(std::floor(first->seconds / 60));
        MinuteSummary summary{minute, static_cast<float>(first->value), static_cast<float>(first->value), 0, true};
        double sum = 0;
        auto at = first;
        auto minAt = first;
        auto maxAt = first;
        // Samples are grouped by floor(seconds / 60). Since `before` is a minute's start, no group
        // crosses the cut.
        for (; at != end && std::floor(at->seconds / 60) == minute; ++at) {
            sum += at->value;
            // The strict comparisons keep the earliest of equal values, so minFirst compares first
            // occurrences. When all values are equal, minAt equals maxAt and minFirst is true.
            if (at->value < minAt->value) minAt = at;
            if (at->value > maxAt->value) maxAt = at;
        }
        summary.min = static_cast<float>(minAt->value);
        summary.max = static_cast<float>(maxAt->value);
        // The group always holds at least the sample at first, so the divisor is at least 1.
        summary.mean = static_cast<float>(sum / static_cast<double>(at - first));
        summary.minFirst = minAt <= maxAt;
        series.minutes.push_back(summary);
        first = at;
    }
    series.samples.erase(series.samples.begin(), end);
    // The blocks' extremes count samples from the first one kept.
    series.extremes = {};
    for (size_t i = 0; i < series.samples.size(); ++i) {
        AddSample(series.extremes, static_cast<std::uint32_t>(i), series.samples[i].value);
    }
}

}  // namespace

void FoldOldSamples(TrendSeries& series, double seconds) {
    if (series.samples.empty()) return;
    std::optional<double> before;
    // The time trigger fires only once the oldest sample is more than 25 hours older than the
    // newest, and then it cuts at 24 hours back, so at least an hour folds at once. For example,
    // with the newest at 90,000 s and the oldest below 0, the cut is at 3,600 s.
    if (series.samples.front().seconds < seconds - kFullResolutionSeconds - 3600) {
        before = seconds - kFullResolutionSeconds;
    }
    // The count trigger fires above 97,200 samples. It cuts at the time of the sample that leaves
    // 86,400 samples, and the later of the two cuts wins.
    if (series.samples.size() > kFullResolutionSamples + kFullResolutionSamples / 8) {
        const double lastKept = series.samples[series.samples.size() - kFullResolutionSamples].seconds;
        before = std::max(before.value_or(lastKept), lastKept);
    }
    // The cut is rounded down to a minute's start, so samples of the cut's own minute stay and
    // slightly more than kFullResolutionSamples may remain.
    if (before) FoldBefore(series, std::floor(*before / 60) * 60);
}

size_t TrendBytes(const TrendData& data) {
    size_t bytes = sizeof data;
    for (const TrendSeries& series : data.series) {
        // Samples and extremes are counted by capacity, so reserved but unused room counts.
        // Minutes are counted by element count only.
        bytes += series.minutes.size() * sizeof(MinuteSummary) + series.samples.capacity() * sizeof(TrendSample);
        for (const std::vector<Extremes>& level : series.extremes.levels) bytes += level.capacity() * sizeof(Extremes);
    }
    return bytes;
}

void AddReply(TrendData& data, double seconds, const DecodedReply& reply) {
    if (data.empty) {
        data.firstSeconds = seconds;
        data.lastSeconds = seconds;
        data.empty = false;
    }
    seconds = std::max(seconds, data.lastSeconds);
    data.lastSeconds = seconds;
    for (size_t address = 0; address < reply.rows.size(); ++address) {
        const std::optional<Reading>& reading = reply.rows[address].reading;
        if (!reading) continue;
        TrendSeries& series = data.series[address];
        // The name is set only while the series has no samples, which is at its first reading.
        if (series.samples.empty()) series.name = RegisterName(static_cast<int>(address), reply.rows[address].remark);
        AppendSample(series, seconds, reading->number);
        FoldOldSamples(series, seconds);
        if (series.unit != reading->unit) series.unit = reading->unit;
        series.decimals = DecimalsOf(reading->numberText);
    }
}

// Remarks read "地址:0003H 当前电压值，小数位受地址0002H高位控制"; the words up to
// the first space or Chinese comma name the register.
std::string RegisterName(int address, std::string_view remark) {
    std::string name = RegisterAddressName(address);
    const std::string_view prefix = "地址:";
    // The prefix and a repeated address name are each removed only when present.
    if (remark.substr(0, prefix.size()) == prefix) remark.remove_prefix(prefix.size());
    if (remark.substr(0, name.size()) == name) remark.remove_prefix(name.size());
    while (!remark.empty() && remark.front() == ' ') remark.remove_prefix(1);
    // npos is the largest size_t, so std::min finds whichever separator comes first. When neither
    // is found, the whole rest of the remark is kept.
    const std::string_view words = remark.substr(0, std::min(remark.find(' '), remark.find("，")));
    // An empty remark, or one with nothing after the prefixes, leaves the bare address name.
    if (!words.empty()) {
        name += ' ';
        name += words;
    }
    return name;
}

std::vector<int> NumericRegisters(const TrendData& data) {
    std::vector<int> registers;
    for (size_t address = 0; address < data.series.size(); ++address) {
        // A register counts as numeric once it has any sample.
        if (!data.series[address].samples.empty()) registers.push_back(static_cast<int>(address));
    }
    return registers;
}
