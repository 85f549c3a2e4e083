/*
 * Builds one InfluxDB line-protocol line for a reading. The measurement and its escaped tags come
 * first, then each quantity as a field keyed by its table key, then the timestamp.
 */
#include "control/publish_influx.h"

#include "link/number_texts.h"

std::string InfluxTag(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == ',' || c == '=' || c == ' ') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string InfluxLine(const PublishedReading& reading, long long unixNanoseconds) {
    if (reading.quantities.empty()) return {};
    std::string line = "qavn,meter=" + InfluxTag(reading.meter) + ",address=" + DecimalText(reading.address) + " ";
    for (size_t i = 0; i < reading.quantities.size(); ++i) {
        const Quantity& q = reading.quantities[i];
        if (i > 0) line += ",";
        // The number text goes in unquoted, so the line protocol reads it as a float field. Keys
        // come from the quantity table and are not escaped.
        line += std::string(q.info->key) + "=" + q.number;
    }
    return line + " " + DecimalText(unixNanoseconds) + "\n";
}
