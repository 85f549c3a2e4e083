#include "control/mqtt_outbox.h"

#include <algorithm>
#include <utility>

namespace {

bool Unacknowledged(const MqttOutbox& outbox, const std::string& topic) {
    return std::any_of(outbox.unacknowledged.begin(), outbox.unacknowledged.end(),
                       [&](const auto& entry) { return entry.second == topic; });
}

// Hands `message` when the link is up and its topic has nothing at the
// broker; otherwise it waits, in place of an older one of its topic.
void Offer(MqttOutbox& outbox, OutgoingMessage message, const HandMessage& hand) {
    if (outbox.link == BrokerLink::Up && !Unacknowledged(outbox, message.topic)) {
        if (const std::optional<int> id = hand(message)) {
            outbox.unacknowledged[*id] = message.topic;
            return;
        }
    }
    auto same = std::find_if(outbox.waiting.begin(), outbox.waiting.end(),
                             [&](const OutgoingMessage& m) { return m.topic == message.topic; });
    if (same != outbox.waiting.end()) {
        *same = std::move(message);
    } else {
        outbox.waiting.push_back(std::move(message));
    }
}

// Hands every waiting message whose topic has nothing at the broker, in the order they came.
void HandWaiting(MqttOutbox& outbox, const HandMessage& hand) {
    std::vector<OutgoingMessage> waiting;
    waiting.swap(outbox.waiting);
    for (OutgoingMessage& message : waiting) Offer(outbox, std::move(message), hand);
}

void Announce(MqttOutbox& outbox, const HandMessage& hand) {
    for (OutgoingMessage& message : Announcements(outbox)) Offer(outbox, std::move(message), hand);
}

std::string AvailabilityText(bool online) { return std::string(online ? kOnline : kOffline); }

}  // namespace

std::vector<OutgoingMessage> Announcements(const MqttOutbox& outbox) {
    std::vector<OutgoingMessage> messages{{std::string(kBridgeStatusTopic), std::string(kOnline), true}};
    for (const auto& [meter, configs] : outbox.discovery) {
        for (const MqttMessage& config : configs) messages.push_back({config.topic, config.payload, true});
    }
    for (const auto& [meter, online] : outbox.availability) {
        messages.push_back({AvailabilityTopic(meter), AvailabilityText(online), true});
    }
    return messages;
}

Connack TakeConnack(MqttOutbox& outbox, const HandMessage& hand) {
    if (outbox.link == BrokerLink::Up) return Connack::Repeated;
    outbox.link = BrokerLink::Up;
    // The announcements first: a state is of no use to Home Assistant before its config.
    std::vector<OutgoingMessage> before;
    before.swap(outbox.waiting);
    const std::vector<OutgoingMessage> announcements = Announcements(outbox);
    for (const OutgoingMessage& message : announcements) Offer(outbox, message, hand);
    for (OutgoingMessage& message : before) {
        // A config or availability that waited is announced already, as it is now.
        const bool announced = std::any_of(announcements.begin(), announcements.end(),
                                           [&](const OutgoingMessage& a) { return a.topic == message.topic; });
        if (!announced) Offer(outbox, std::move(message), hand);
    }
    return Connack::NewConnection;
}

void TakeDisconnect(MqttOutbox& outbox) { outbox.link = BrokerLink::Down; }

void TakeHomeAssistantStatus(MqttOutbox& outbox, std::string_view payload, long long nowMs, const HandMessage& hand) {
    if (payload != kOnline) return;
    // What was announced is retained at the broker: a Home Assistant that
    // says "online" again soon after finds it there.
    if (outbox.onlineAnsweredMs && nowMs - *outbox.onlineAnsweredMs < kAnswerOnlineEveryMs) return;
    outbox.onlineAnsweredMs = nowMs;
    Announce(outbox, hand);
}

void TakeAcknowledgement(MqttOutbox& outbox, int messageId, const HandMessage& hand) {
    if (outbox.unacknowledged.erase(messageId) == 0) return;
    HandWaiting(outbox, hand);
}

void TakeReading(MqttOutbox& outbox, const LocalTime& time, const PublishedReading& reading, const HandMessage& hand) {
    auto [known, isNew] = outbox.discovery.try_emplace(reading.meter);
    if (isNew || known->second.size() != reading.quantities.size()) {
        known->second = DiscoveryMessages(outbox.discoveryPrefix, reading);
        for (const MqttMessage& config : known->second) Offer(outbox, {config.topic, config.payload, true}, hand);
    }
    Offer(outbox, {StateTopic(reading.meter), StateJson(time, reading), false}, hand);
}

void TakeAvailability(MqttOutbox& outbox, const std::string& meter, bool online, const HandMessage& hand) {
    outbox.availability[meter] = online;
    Offer(outbox, {AvailabilityTopic(meter), AvailabilityText(online), true}, hand);
}
