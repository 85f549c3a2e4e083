#include "control/trend_series.h"

#include <algorithm>
#include <cstdio>

namespace {

int DecimalsOf(const std::string& numberText) {
    const auto point = numberText.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(numberText.size() - point - 1);
}

}  // namespace

void AppendSample(TrendSeries& series, double seconds, double value) {
    AddSample(series.extremes, static_cast<std::uint32_t>(series.samples.size()), value);
    series.samples.push_back({seconds, value});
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
        if (series.samples.empty()) series.name = RegisterName(static_cast<int>(address), reply.rows[address].remark);
        AppendSample(series, seconds, reading->number);
        if (series.unit != reading->unit) series.unit = reading->unit;
        series.decimals = DecimalsOf(reading->numberText);
    }
}

// Remarks read "地址:0003H 当前电压值，小数位受地址0002H高位控制"; the words up to
// the first space or Chinese comma name the register.
std::string RegisterName(int address, std::string_view remark) {
    char code[8];
    std::snprintf(code, sizeof code, "%04XH", address);
    std::string name = code;
    const std::string_view prefix = "地址:";
    if (remark.substr(0, prefix.size()) == prefix) remark.remove_prefix(prefix.size());
    if (remark.substr(0, name.size()) == name) remark.remove_prefix(name.size());
    while (!remark.empty() && remark.front() == ' ') remark.remove_prefix(1);
    const std::string_view words = remark.substr(0, std::min(remark.find(' '), remark.find("，")));
    if (!words.empty()) {
        name += ' ';
        name += words;
    }
    return name;
}

std::vector<int> NumericRegisters(const TrendData& data) {
    std::vector<int> registers;
    for (size_t address = 0; address < data.series.size(); ++address) {
        if (!data.series[address].samples.empty()) registers.push_back(static_cast<int>(address));
    }
    return registers;
}
