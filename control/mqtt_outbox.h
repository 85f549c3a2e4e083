#pragma once
// What the publisher hands to its MQTT connection, and when. The
// announcements (the bridge's "online", every meter's discovery configs and
// availability) go out once per connection, and again for Home Assistant's
// "online" at most once in kAnswerOnlineEveryMs. A topic has at most one
// message waiting for the broker's acknowledgement; a newer one for it waits
// here, replacing the one before, until that acknowledgement comes. So a
// broker that repeats its connection answer, or never acknowledges, or a
// flood of "online" makes nothing grow: what is kept is at most two
// messages per topic, the one at the broker and the newest.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/publish_mqtt.h"

// Home Assistant's "online" is answered at most once in this time.
inline constexpr long long kAnswerOnlineEveryMs = 5000;

struct OutgoingMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
};

// Hands one message to the connection (QoS 1); the id the broker will
// acknowledge it by, or none when the connection did not take it.
using HandMessage = std::function<std::optional<int>(const OutgoingMessage&)>;

enum class BrokerLink { Down, Up };

struct MqttOutbox {
    std::string discoveryPrefix;
    BrokerLink link = BrokerLink::Down;
    std::optional<long long> onlineAnsweredMs;                  // when Home Assistant's "online" was last answered
    std::map<std::string, std::vector<MqttMessage>> discovery;  // by meter
    std::map<std::string, bool> availability;                   // by meter, true for online
    std::map<int, std::string> unacknowledged;                  // topic by message id
    std::vector<OutgoingMessage> waiting;                       // at most one per topic, the newest
};

// Everything a broker that has just been connected to must hear, retained.
std::vector<OutgoingMessage> Announcements(const MqttOutbox& outbox);

enum class Connack { NewConnection, Repeated };
// A connection answer that accepted us. The first since the link went down
// sends the announcements and what waited (the caller subscribes to Home
// Assistant's status then); a repeated one on the same connection does nothing.
Connack TakeConnack(MqttOutbox& outbox, const HandMessage& hand);
// The connection is gone: everything waits for the next one. Messages at the
// broker stay unacknowledged; the connection sends them again itself.
void TakeDisconnect(MqttOutbox& outbox);
// A message on Home Assistant's status topic at `nowMs` (any steady clock).
void TakeHomeAssistantStatus(MqttOutbox& outbox, std::string_view payload, long long nowMs, const HandMessage& hand);
// The broker acknowledged message `messageId`: the newest message of its topic, if one waits, goes out.
void TakeAcknowledgement(MqttOutbox& outbox, int messageId, const HandMessage& hand);
// A meter's reading: its state, and its discovery configs when they are new or changed.
void TakeReading(MqttOutbox& outbox, const LocalTime& time, const PublishedReading& reading, const HandMessage& hand);
void TakeAvailability(MqttOutbox& outbox, const std::string& meter, bool online, const HandMessage& hand);
