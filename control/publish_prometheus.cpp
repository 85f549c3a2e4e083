/*
 * Renders the Prometheus text page for every known meter address. The health families come first:
 * up, replies by verdict and last good reply time. Then comes one family per distinct metric name
 * in the quantity table. Every sample carries the meter and address labels. Quantity samples are
 * scaled to the family's base unit with ProductText and appear only for meters that are up.
 */
#include "control/publish_prometheus.h"

#include "link/number_texts.h"

namespace {

// `more` is pasted in as already formatted label pairs, without escaping, while the meter id goes
// through LabelValue.
std::string Labels(const MeterMetrics& m, std::string_view more = {}) {
    std::string labels = "{meter=\"" + LabelValue(m.meter) + "\",address=\"" + DecimalText(m.address) + "\"";
    if (!more.empty()) labels += "," + std::string(more);
    return labels + "}";
}

std::string Family(std::string_view name, std::string_view help, std::string_view type) {
    return "# HELP " + std::string(name) + " " + std::string(help) + "\n# TYPE " + std::string(name) + " " +
           std::string(type) + "\n";
}

std::string MillisecondsAsSeconds(long long ms) {
    // Adding 1000 before cutting the leading digit pads the milliseconds to three places. For
    // example, 5 ms gives "1005" and so "0.005", and 1765701290123 ms gives "1765701290.123".
    const std::string fraction = DecimalText(1000 + ms % 1000).substr(1);
    return DecimalText(ms / 1000) + "." + fraction;
}

}  // namespace

std::string LabelValue(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

std::string MetricsText(std::span<const MeterMetrics> meters) {
    std::string text = Family("qavn_meter_up", "1 when the meter answered its last round, else 0.", "gauge");
    for (const MeterMetrics& m : meters) text += "qavn_meter_up" + Labels(m) + " " + (m.up ? "1" : "0") + "\n";

    text += Family("qavn_replies_total", "Replies to read requests, by what they were.", "counter");
    for (const MeterMetrics& m : meters) {
        for (const auto& [verdict, count] :
             {std::pair{"good", m.good}, std::pair{"damaged", m.damaged}, std::pair{"unanswered", m.unanswered}}) {
            text += "qavn_replies_total" + Labels(m, "verdict=\"" + std::string(verdict) + "\"") + " " +
                    DecimalText(count) + "\n";
        }
    }

    text += Family("qavn_last_good_reply_timestamp_seconds", "Time of the last good reply, in Unix seconds.", "gauge");
    for (const MeterMetrics& m : meters) {
        // Meters that never had a good reply are left out of this family rather than shown as
        // zero.
        if (m.lastGoodUnixMs) {
            text += "qavn_last_good_reply_timestamp_seconds" + Labels(m) + " " +
                    MillisecondsAsSeconds(*m.lastGoodUnixMs) + "\n";
        }
    }

    // Families in table order; one family may hold several quantities (the two temperatures).
    for (size_t i = 0; i < kQuantities.size(); ++i) {
        const QuantityInfo& family = kQuantities[i];
        bool seenBefore = false;
        // The two temperature rows share one metric name, so the second is skipped here. Its
        // samples still come out under the first family, because samples below are matched by
        // metric name, not by table row.
        for (size_t k = 0; k < i; ++k) seenBefore = seenBefore || kQuantities[k].metric == family.metric;
        if (seenBefore) continue;
        text += Family(family.metric, family.metricHelp, family.counter ? "counter" : "gauge");
        for (const MeterMetrics& m : meters) {
            // A meter that is down still appears in the HELP and TYPE lines but contributes no
            // samples to any quantity family.
            if (!m.up) continue;  // a silent meter's last values are stale
            for (const Quantity& q : m.quantities) {
                if (q.info->metric != family.metric) continue;
                const std::string sensor =
                    q.info->sensorLabel.empty() ? "" : "sensor=\"" + std::string(q.info->sensorLabel) + "\"";
                // Example: consumed_wh "12.5" times scale "3600" gives "45000.0" joules, and
                // state_of_charge "87" times "0.01" gives "0.87". When the product cannot be
                // formed, the unscaled text is written instead.
                text += std::string(family.metric) + Labels(m, sensor) + " " +
                        ProductText(q.number, q.info->metricScale).value_or(q.number) + "\n";
            }
        }
    }
    return text;
}
