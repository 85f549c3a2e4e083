// What the publisher hands to its MQTT connection, driven by the broker's
// answers and a clock the test sets.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "control/mqtt_outbox.h"

namespace {

constexpr const char* kMeter = "1805-0f03-04d2-a1";
const std::string kState = std::string("qavn/") + kMeter + "/state";
const std::string kAvailability = std::string("qavn/") + kMeter + "/availability";
const std::string kVoltageConfig = std::string("homeassistant/sensor/") + kMeter + "/voltage/config";
const std::string kBridge(kBridgeStatusTopic);

// A reading of two quantities, taken at second `second` of the minute: the
// time tells one state from another.
PublishedReading Reading() { return {kMeter, 1, "V1.00", {{&kQuantities[0], "51.86"}, {&kQuantities[1], "-35.39"}}}; }
LocalTime At(int second) { return {2026, 12, 13, 22, 14, second, 0, 60}; }

// Stands for the MQTT library: it takes every message handed to it, gives
// each an id of its own, and hears an acknowledgement only when the test
// plays the broker and sends one.
struct Connection {
    int nextId = 1;
    std::vector<std::pair<int, OutgoingMessage>> handed;
    std::set<int> acknowledged;

    HandMessage Hand() {
        return [this](const OutgoingMessage& message) -> std::optional<int> {
            handed.emplace_back(nextId, message);
            return nextId++;
        };
    }
    // The broker acknowledges everything, including what goes out because of that.
    void AcknowledgeAll(MqttOutbox& outbox) {
        for (size_t i = 0; i < handed.size(); ++i) {
            if (acknowledged.insert(handed[i].first).second) TakeAcknowledgement(outbox, handed[i].first, Hand());
        }
    }
    size_t CountOf(const std::string& topic, size_t from = 0) const {
        size_t n = 0;
        for (size_t i = from; i < handed.size(); ++i) n += handed[i].second.topic == topic ? 1 : 0;
        return n;
    }
};

MqttOutbox NewOutbox() {
    MqttOutbox outbox;
    outbox.discoveryPrefix = "homeassistant";
    return outbox;
}

// An outbox that knows the meter (two configs) and its availability, and is connected with all acknowledged.
struct Connected {
    MqttOutbox outbox = NewOutbox();
    Connection connection;
    Connected() {
        TakeReading(outbox, At(0), Reading(), connection.Hand());
        TakeAvailability(outbox, kMeter, true, connection.Hand());
        EXPECT_EQ(TakeConnack(outbox, connection.Hand()), Connack::NewConnection);
        connection.AcknowledgeAll(outbox);
    }
};

// The bridge's status, two configs and the availability.
constexpr size_t kAnnouncementCount = 4;

TEST(MqttOutbox, NothingIsHandedBeforeTheFirstConnackThenAnnouncementsComeBeforeTheState) {
    MqttOutbox outbox = NewOutbox();
    Connection connection;
    TakeReading(outbox, At(0), Reading(), connection.Hand());
    TakeAvailability(outbox, kMeter, true, connection.Hand());
    EXPECT_TRUE(connection.handed.empty());

    ASSERT_EQ(TakeConnack(outbox, connection.Hand()), Connack::NewConnection);
    std::vector<std::string> topics;
    for (const auto& [id, message] : connection.handed) topics.push_back(message.topic);
    EXPECT_EQ(topics, (std::vector<std::string>{kBridge, kVoltageConfig,
                                                std::string("homeassistant/sensor/") + kMeter + "/current/config",
                                                kAvailability, kState}));
    for (const auto& [id, message] : connection.handed) {
        EXPECT_EQ(message.retain, message.topic != kState) << message.topic;
    }
}

TEST(MqttOutbox, RepeatedConnacksAnnounceNothingAndEachNewConnectionAnnouncesOnce) {
    Connected c;
    ASSERT_EQ(c.connection.handed.size(), kAnnouncementCount + 1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(TakeConnack(c.outbox, c.connection.Hand()), Connack::Repeated);
    c.connection.AcknowledgeAll(c.outbox);
    EXPECT_EQ(c.connection.handed.size(), kAnnouncementCount + 1);

    for (int connection = 0; connection < 3; ++connection) {
        const size_t before = c.connection.handed.size();
        TakeDisconnect(c.outbox);
        EXPECT_EQ(TakeConnack(c.outbox, c.connection.Hand()), Connack::NewConnection);
        for (int i = 0; i < 10; ++i) TakeConnack(c.outbox, c.connection.Hand());
        c.connection.AcknowledgeAll(c.outbox);
        // The state was acknowledged before: only the announcements again.
        EXPECT_EQ(c.connection.handed.size() - before, kAnnouncementCount);
        EXPECT_EQ(c.connection.CountOf(kVoltageConfig, before), 1u);
    }
}

TEST(MqttOutbox, HomeAssistantOnlineIsAnsweredAtMostOnceInAWindow) {
    struct Step {
        long long atMs;
        const char* payload;
        int times;  // said this often at once
        bool answered;
    };
    const std::vector<Step> steps{
        {1000, "online", 100, true},  // a burst: one answer
        {1000 + kAnswerOnlineEveryMs - 1, "online", 1, false},
        {1000 + kAnswerOnlineEveryMs, "online", 1, true},
        {100000, "offline", 100, false},
        {100001, "online ", 1, false},  // not Home Assistant's word
        {100002, "online", 1, true},
        {100003, "online", 1, false},
    };
    Connected c;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.atMs) + " " + step.payload);
        const size_t before = c.connection.handed.size();
        for (int i = 0; i < step.times; ++i)
            TakeHomeAssistantStatus(c.outbox, step.payload, step.atMs, c.connection.Hand());
        c.connection.AcknowledgeAll(c.outbox);
        EXPECT_EQ(c.connection.handed.size() - before, step.answered ? kAnnouncementCount : 0);
        EXPECT_EQ(c.connection.CountOf(kBridge, before), step.answered ? 1u : 0u);
    }
}

TEST(MqttOutbox, ABrokerThatNeverAcknowledgesGetsOneMessagePerTopicAndTheNewestWaits) {
    MqttOutbox outbox = NewOutbox();
    Connection connection;
    TakeConnack(outbox, connection.Hand());
    // An hour of trouble: readings, repeated connacks, floods of "online", reconnections.
    for (int round = 0; round < 3600; ++round) {
        TakeReading(outbox, At(round % 60), Reading(), connection.Hand());
        TakeAvailability(outbox, kMeter, round % 7 != 0, connection.Hand());
        TakeConnack(outbox, connection.Hand());
        TakeHomeAssistantStatus(outbox, "online", round * 1000LL, connection.Hand());
        if (round % 100 == 0) {
            TakeDisconnect(outbox);
            TakeConnack(outbox, connection.Hand());
        }
    }
    std::map<std::string, int> perTopic;
    for (const auto& [id, message] : connection.handed) ++perTopic[message.topic];
    ASSERT_EQ(perTopic.size(), kAnnouncementCount + 1);
    for (const auto& [topic, count] : perTopic) EXPECT_EQ(count, 1) << topic;
    EXPECT_EQ(outbox.unacknowledged.size(), kAnnouncementCount + 1);
    EXPECT_LE(outbox.waiting.size(), kAnnouncementCount + 1);

    // When the broker at last acknowledges the state, the newest one follows it.
    int stateId = 0;
    for (const auto& [id, message] : connection.handed) stateId = message.topic == kState ? id : stateId;
    TakeAcknowledgement(outbox, stateId, connection.Hand());
    ASSERT_EQ(connection.handed.back().second.topic, kState);
    EXPECT_EQ(connection.handed.back().second.payload, StateJson(At(3599 % 60), Reading()));
    // An id the broker acknowledges twice, or never had, hands nothing.
    const size_t handed = connection.handed.size();
    TakeAcknowledgement(outbox, stateId, connection.Hand());
    TakeAcknowledgement(outbox, 65535, connection.Hand());
    EXPECT_EQ(connection.handed.size(), handed);
}

TEST(MqttOutbox, WhileTheBrokerIsAwayOnlyTheLastStateAndTheNewestAvailabilityWait) {
    Connected c;
    TakeHomeAssistantStatus(c.outbox, "offline", 1000, c.connection.Hand());
    TakeDisconnect(c.outbox);
    const size_t before = c.connection.handed.size();
    for (int second = 1; second <= 30; ++second) TakeReading(c.outbox, At(second), Reading(), c.connection.Hand());
    TakeAvailability(c.outbox, kMeter, false, c.connection.Hand());
    TakeAvailability(c.outbox, kMeter, true, c.connection.Hand());
    TakeAvailability(c.outbox, kMeter, false, c.connection.Hand());
    EXPECT_EQ(c.connection.handed.size(), before);

    TakeConnack(c.outbox, c.connection.Hand());
    c.connection.AcknowledgeAll(c.outbox);
    EXPECT_EQ(c.connection.handed.size() - before, kAnnouncementCount + 1);
    EXPECT_EQ(c.connection.CountOf(kAvailability, before), 1u);
    EXPECT_EQ(c.connection.CountOf(kState, before), 1u);
    for (size_t i = before; i < c.connection.handed.size(); ++i) {
        const OutgoingMessage& m = c.connection.handed[i].second;
        if (m.topic == kAvailability) {
            EXPECT_EQ(m.payload, "offline");
        }
        if (m.topic == kState) {
            EXPECT_EQ(m.payload, StateJson(At(30), Reading()));
        }
    }
    // Home Assistant, back too, says "online": answered, the first time in its window.
    const size_t back = c.connection.handed.size();
    TakeHomeAssistantStatus(c.outbox, "online", 2000, c.connection.Hand());
    TakeHomeAssistantStatus(c.outbox, "online", 2500, c.connection.Hand());
    c.connection.AcknowledgeAll(c.outbox);
    EXPECT_EQ(c.connection.handed.size() - back, kAnnouncementCount);
}

TEST(MqttOutbox, AMessageTheConnectionDoesNotTakeWaitsForTheNextChance) {
    MqttOutbox outbox = NewOutbox();
    Connection connection;
    bool taking = false;
    const HandMessage refusing = [&](const OutgoingMessage& m) -> std::optional<int> {
        return taking ? connection.Hand()(m) : std::nullopt;
    };
    TakeConnack(outbox, refusing);
    TakeReading(outbox, At(1), Reading(), refusing);
    EXPECT_TRUE(connection.handed.empty());
    taking = true;
    TakeDisconnect(outbox);
    TakeConnack(outbox, refusing);
    EXPECT_EQ(connection.CountOf(kState), 1u);
    EXPECT_EQ(connection.CountOf(kBridge), 1u);
}

}  // namespace
