#pragma once
// What the publisher says over MQTT: topics, the state object, Home
// Assistant's discovery configs, and when a meter counts as offline.
#include <string>
#include <string_view>
#include <vector>

#include "control/publish_reading.h"
#include "control/reading_csv.h"

// The program's own status, retained; the broker sends "offline" as its last will.
inline constexpr std::string_view kBridgeStatusTopic = "qavn/bridge/status";
inline constexpr std::string_view kOnline = "online";
inline constexpr std::string_view kOffline = "offline";

std::string StateTopic(std::string_view meter);         // qavn/<meter>/state
std::string AvailabilityTopic(std::string_view meter);  // qavn/<meter>/availability
// Where Home Assistant says "online" when it (re)starts: <prefix>/status.
std::string HomeAssistantStatusTopic(std::string_view discoveryPrefix);

// {"time":"2026-12-13T22:14:50.123+01:00","voltage":51.86,"current":-35.39,…}
std::string StateJson(const LocalTime& time, const PublishedReading& reading);

struct MqttMessage {
    std::string topic;
    std::string payload;
};

// One retained config per quantity the reading has, at
// <prefix>/sensor/<meter>/<key>/config; all name the same device.
std::vector<MqttMessage> DiscoveryMessages(std::string_view discoveryPrefix, const PublishedReading& reading);

// A meter's availability, round by round.
struct MeterAvailability {
    bool online = false;
    int unansweredRounds = 0;
};
// Rounds without an answer before a meter is said to be offline.
inline constexpr int kRoundsBeforeOffline = 3;
// Takes one round's outcome; true when the availability changed and is to be published.
bool TakeRound(MeterAvailability& availability, bool answered);
