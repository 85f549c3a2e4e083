/*
 * Composes what the publisher sends over MQTT: per-meter state and availability topics, the state
 * JSON, and one Home Assistant discovery config per quantity a reading has. Every config points at
 * the same state topic and picks its own value out of the JSON by key, so the keys written by
 * StateJson and DiscoveryMessages must match. TakeRound keeps a per-meter count of rounds so that
 * availability is published only when it flips.
 */
#include "control/publish_mqtt.h"

#include "control/json_text.h"

std::string StateTopic(std::string_view meter) { return "qavn/" + std::string(meter) + "/state"; }

std::string AvailabilityTopic(std::string_view meter) { return "qavn/" + std::string(meter) + "/availability"; }

std::string HomeAssistantStatusTopic(std::string_view discoveryPrefix) {
    return std::string(discoveryPrefix) + "/status";
}

std::string StateJson(const LocalTime& time, const PublishedReading& reading) {
    std::string json = "{\"time\":" + JsonString(IsoTimeText(time));
    // Each decoded number text is written bare, as a JSON number. A reading without quantities
    // gives an object holding only the time.
    for (const Quantity& q : reading.quantities) json += "," + JsonString(q.info->key) + ":" + q.number;
    return json + "}";
}

std::vector<MqttMessage> DiscoveryMessages(std::string_view discoveryPrefix, const PublishedReading& reading) {
    const std::string& meter = reading.meter;
    const std::string device = "{\"identifiers\":[" + JsonString("qavn_" + meter) +
                               "],\"name\":" + JsonString("QAVN meter " + meter) +
                               ",\"model\":\"QAVN_M30517\",\"sw_version\":" + JsonString(reading.version) + "}";
    // With availability_mode "all" below, Home Assistant shows the sensors as available only while
    // both the bridge status and this meter's own topic say online.
    const std::string availability =
        "[{\"topic\":" + JsonString(kBridgeStatusTopic) + "},{\"topic\":" + JsonString(AvailabilityTopic(meter)) + "}]";
    std::vector<MqttMessage> messages;
    for (const Quantity& q : reading.quantities) {
        const QuantityInfo& info = *q.info;
        std::string config = "{\"name\":" + JsonString(info.name) +
                             ",\"unique_id\":" + JsonString("qavn_" + meter + "_" + std::string(info.key)) +
                             ",\"state_topic\":" + JsonString(StateTopic(meter)) +
                             ",\"value_template\":" + JsonString("{{ value_json." + std::string(info.key) + " }}");
        // Quantities with an empty device class, such as remaining_ah, get no device_class key at
        // all.
        if (!info.deviceClass.empty()) config += ",\"device_class\":" + JsonString(info.deviceClass);
        config += ",\"state_class\":" + JsonString(info.stateClass);
        config += ",\"unit_of_measurement\":" + JsonString(info.unit);
        config += ",\"availability\":" + availability;
        config += ",\"availability_mode\":\"all\",\"device\":" + device + "}";
        messages.push_back({std::string(discoveryPrefix) + "/sensor/" + meter + "/" + std::string(info.key) + "/config",
                            std::move(config)});
    }
    return messages;
}

// A meter starts offline, so its first answered round returns true. Example: while online, three
// unanswered rounds return false, false, true. A fourth returns false, since the meter is already
// offline. The next answer resets the count and returns true.
bool TakeRound(MeterAvailability& availability, bool answered) {
    if (answered) {
        availability.unansweredRounds = 0;
        const bool changed = !availability.online;
        availability.online = true;
        return changed;
    }
    ++availability.unansweredRounds;
    if (availability.online && availability.unansweredRounds >= kRoundsBeforeOffline) {
        availability.online = false;
        return true;
    }
    return false;
}
