// The publisher's formatters: a meter's reading as Home Assistant, Prometheus
// and InfluxDB each take it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/publish_influx.h"
#include "control/publish_mqtt.h"
#include "control/publish_prometheus.h"
#include "control/publish_reading.h"
#include "tests/support/decoded_replies.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A pack discharging at 35.39 A from 51.86 V, one sensor below zero.
Registers Discharging() {
    Registers r = PackInUse();
    r[0x02] = 0x1212;  // voltage 2 places; current 2 places, negative
    r[0x03] = 5186;
    r[0x04] = 3539;
    r[0x05] = 253;        // 25.3 ℃
    r[0x06] = 4096 + 52;  // -5.2 ℃
    r[0x07] = 873;        // 87.3 Ah
    r[0x08] = 1260;       // 1260 Wh
    r[0x0B] = 8520;       // 85.20 %
    r[0x26] = 24 * 256 + 5;
    r[0x27] = 15 * 256 + 3;
    r[0x28] = 1234;
    r[0x31] = 100;
    return r;
}

PublishedReading DischargingAt(int address) { return PublishedReadingOf(DecodeWithBuiltInMap(Discharging()), address); }

constexpr LocalTime kTime{2026, 12, 13, 22, 14, 50, 123, 60};

TEST(PublishedReading, MeterIdIsTheSerialNumberInHexadecimalAndTheAddress) {
    EXPECT_EQ(DischargingAt(1).meter, "1805-0f03-04d2-a1");
    EXPECT_EQ(DischargingAt(47).meter, "1805-0f03-04d2-a47");
    Registers unset = Discharging();
    unset[0x26] = unset[0x27] = unset[0x28] = 0;
    EXPECT_EQ(PublishedReadingOf(DecodeWithBuiltInMap(unset), 3).meter, "0000-0000-0000-a3");
    unset[0x28] = 0xFFFF;
    EXPECT_EQ(PublishedReadingOf(DecodeWithBuiltInMap(unset), 3).meter, "0000-0000-ffff-a3");
}

TEST(PublishedReading, QuantitiesAreTheDecodersNumbersAndPowerIsTheirExactProduct) {
    const PublishedReading reading = DischargingAt(1);
    std::vector<std::pair<std::string, std::string>> got;
    for (const Quantity& q : reading.quantities) got.emplace_back(q.info->key, q.number);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"voltage", "51.86"},     {"current", "-35.39"},    {"power", "-1835.3254"}, {"temperature", "25.3"},
        {"temperature2", "-5.2"}, {"remaining_ah", "87.3"}, {"consumed_wh", "1260"}, {"state_of_charge", "85.20"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(reading.version, "V1.00");
}

TEST(PublishedReading, DecimalArithmeticIsExact) {
    struct Case {
        const char *a, *b, *product;
    };
    for (const Case& c :
         {Case{"51.86", "-35.39", "-1835.3254"}, Case{"-0.5", "-0.5", "0.25"}, Case{"0.00", "-12.5", "0.000"},
          Case{"655.35", "655.35", "429483.6225"}, Case{"12", "3", "36"}}) {
        EXPECT_EQ(ProductText(c.a, c.b), std::optional<std::string>(c.product)) << c.a << " x " << c.b;
    }
    for (const char* bad : {"", "-", "1.2.3", "12V", "+1"}) EXPECT_EQ(ProductText(bad, "1"), std::nullopt) << bad;
    EXPECT_EQ(ProductText("85.20", "0.01"), "0.8520");
    EXPECT_EQ(ProductText("87.3", "3600"), "314280.0");
}

TEST(MqttState, IsOneObjectOfTheTimeAndTheNumbersKeyedByQuantity) {
    EXPECT_EQ(StateJson(kTime, DischargingAt(1)),
              "{\"time\":\"2026-12-13T22:14:50.123+01:00\",\"voltage\":51.86,\"current\":-35.39,\"power\":-1835.3254,"
              "\"temperature\":25.3,\"temperature2\":-5.2,\"remaining_ah\":87.3,\"consumed_wh\":1260,"
              "\"state_of_charge\":85.20}");
    EXPECT_EQ(StateTopic("1805-0f03-04d2-a1"), "qavn/1805-0f03-04d2-a1/state");
    EXPECT_EQ(AvailabilityTopic("1805-0f03-04d2-a1"), "qavn/1805-0f03-04d2-a1/availability");
}

TEST(MqttDiscovery, OneSensorPerQuantityWithHomeAssistantsClassesAndUnits) {
    struct Case {
        const char *key, *deviceClass, *stateClass, *unit;
    };
    const std::vector<Case> cases{
        {"voltage", "voltage", "measurement", "V"},
        {"current", "current", "measurement", "A"},
        {"power", "power", "measurement", "W"},
        {"temperature", "temperature", "measurement", "°C"},
        {"temperature2", "temperature", "measurement", "°C"},
        {"remaining_ah", nullptr, "measurement", "Ah"},
        {"consumed_wh", "energy", "total_increasing", "Wh"},
        {"state_of_charge", "battery", "measurement", "%"},
    };
    const std::vector<MqttMessage> messages = DiscoveryMessages("homeassistant", DischargingAt(1));
    ASSERT_EQ(messages.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string& config = messages[i].payload;
        SCOPED_TRACE(c.key);
        EXPECT_EQ(messages[i].topic, std::string("homeassistant/sensor/1805-0f03-04d2-a1/") + c.key + "/config");
        EXPECT_THAT(config, HasSubstr(std::string("\"unique_id\":\"qavn_1805-0f03-04d2-a1_") + c.key + "\""));
        EXPECT_THAT(config, HasSubstr(std::string("\"value_template\":\"{{ value_json.") + c.key + " }}\""));
        EXPECT_THAT(config, HasSubstr("\"state_topic\":\"qavn/1805-0f03-04d2-a1/state\""));
        if (c.deviceClass) {
            EXPECT_THAT(config, HasSubstr(std::string("\"device_class\":\"") + c.deviceClass + "\""));
        } else {
            EXPECT_THAT(config, Not(HasSubstr("device_class")));
        }
        EXPECT_THAT(config, HasSubstr(std::string("\"state_class\":\"") + c.stateClass + "\""));
        EXPECT_THAT(config, HasSubstr(std::string("\"unit_of_measurement\":\"") + c.unit + "\""));
        EXPECT_THAT(config, HasSubstr("\"availability\":[{\"topic\":\"qavn/bridge/status\"},"
                                      "{\"topic\":\"qavn/1805-0f03-04d2-a1/availability\"}]"));
        EXPECT_THAT(config, HasSubstr("\"device\":{\"identifiers\":[\"qavn_1805-0f03-04d2-a1\"],"
                                      "\"name\":\"QAVN meter 1805-0f03-04d2-a1\",\"model\":\"QAVN_M30517\","
                                      "\"sw_version\":\"V1.00\"}"));
    }
    EXPECT_EQ(DiscoveryMessages("ha/test", DischargingAt(2))[0].topic,
              "ha/test/sensor/1805-0f03-04d2-a2/voltage/config");
    EXPECT_EQ(HomeAssistantStatusTopic("ha/test"), "ha/test/status");
}

TEST(MeterAvailabilityRounds, OfflineAfterThreeUnansweredRoundsAndOnlineAtTheNextAnswer) {
    struct Step {
        bool answered;
        bool changed;
        bool online;
    };
    MeterAvailability availability;
    const std::vector<Step> steps{
        {false, false, false},  // never answered: nothing to say yet
        {true, true, true},    {false, false, true}, {false, false, true},  {true, false, true}, {false, false, true},
        {false, false, true},  {false, true, false}, {false, false, false}, {true, true, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(TakeRound(availability, steps[i].answered), steps[i].changed) << "round " << i;
        EXPECT_EQ(availability.online, steps[i].online) << "round " << i;
    }
}

TEST(PrometheusText, FamiliesOnceEachWithBaseUnitsAndOneLabelSetPerMeter) {
    std::vector<MeterMetrics> meters(2);
    meters[0] = {1, "1805-0f03-04d2-a1", true, 7, 1, 2, 1765660490123, DischargingAt(1).quantities};
    meters[1] = {3, "", false, 0, 0, 9, std::nullopt, {}};
    const std::string text = MetricsText(meters);
    const std::string one = "{meter=\"1805-0f03-04d2-a1\",address=\"1\"";
    for (const std::string& line : std::vector<std::string>{
             "qavn_meter_up" + one + "} 1",
             std::string("qavn_meter_up{meter=\"\",address=\"3\"} 0"),
             "qavn_replies_total" + one + ",verdict=\"good\"} 7",
             "qavn_replies_total" + one + ",verdict=\"damaged\"} 1",
             "qavn_replies_total" + one + ",verdict=\"unanswered\"} 2",
             "qavn_replies_total{meter=\"\",address=\"3\",verdict=\"unanswered\"} 9",
             "qavn_last_good_reply_timestamp_seconds" + one + "} 1765660490.123",
             "qavn_voltage_volts" + one + "} 51.86",
             "qavn_current_amperes" + one + "} -35.39",
             "qavn_power_watts" + one + "} -1835.3254",
             "qavn_temperature_celsius" + one + ",sensor=\"1\"} 25.3",
             "qavn_temperature_celsius" + one + ",sensor=\"2\"} -5.2",
             "qavn_remaining_charge_coulombs" + one + "} 314280.0",
             "qavn_consumed_energy_joules_total" + one + "} 4536000",
             "qavn_state_of_charge_ratio" + one + "} 0.8520",
             std::string("# TYPE qavn_consumed_energy_joules_total counter"),
             std::string("# TYPE qavn_replies_total counter"),
             std::string("# TYPE qavn_state_of_charge_ratio gauge"),
         }) {
        EXPECT_THAT(text, HasSubstr(line + "\n"));
    }
    // One HELP per family, though two quantities share the temperature family.
    size_t helps = 0;
    for (size_t at = text.find("# HELP qavn_temperature_celsius "); at != std::string::npos;
         at = text.find("# HELP qavn_temperature_celsius ", at + 1)) {
        ++helps;
    }
    EXPECT_EQ(helps, 1u);
    // A silent meter's values are not shown as if current.
    EXPECT_THAT(text, Not(HasSubstr("address=\"3\"} 0.")));
    EXPECT_THAT(text, Not(HasSubstr("qavn_last_good_reply_timestamp_seconds{meter=\"\"")));
}

TEST(PrometheusText, LabelValuesEscapeBackslashQuoteAndLineFeed) {
    EXPECT_EQ(LabelValue("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
    EXPECT_EQ(LabelValue("1805-0f03-04d2-a1"), "1805-0f03-04d2-a1");
}

TEST(InfluxLineProtocol, OneLineOfFieldsTaggedByMeterAndAddress) {
    EXPECT_EQ(InfluxLine(DischargingAt(3), 1765660490123000000),
              "qavn,meter=1805-0f03-04d2-a3,address=3 voltage=51.86,current=-35.39,power=-1835.3254,"
              "temperature=25.3,temperature2=-5.2,remaining_ah=87.3,consumed_wh=1260,state_of_charge=85.20 "
              "1765660490123000000\n");
    PublishedReading empty = DischargingAt(1);
    empty.quantities.clear();
    EXPECT_EQ(InfluxLine(empty, 1), "");
}

TEST(InfluxLineProtocol, TagValuesEscapeCommaEqualsAndSpace) {
    struct Case {
        const char *raw, *escaped;
    };
    for (const Case& c : {Case{"plain-id", "plain-id"}, Case{"a,b", "a\\,b"}, Case{"a=b", "a\\=b"},
                          Case{"a b", "a\\ b"}, Case{"a, =b", "a\\,\\ \\=b"}}) {
        EXPECT_EQ(InfluxTag(c.raw), c.escaped) << c.raw;
    }
    PublishedReading odd = DischargingAt(1);
    odd.meter = "bench 2,left=1";
    EXPECT_THAT(InfluxLine(odd, 5), testing::StartsWith("qavn,meter=bench\\ 2\\,left\\=1,address=1 voltage="));
}

}  // namespace
