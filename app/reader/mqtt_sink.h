#pragma once
// Readings to an MQTT broker through libmosquitto, for Home Assistant: the
// state of each meter, its discovery configs, the bridge's status with
// "offline" as its last will, and each meter's availability. What goes out
// and when is the outbox's rule (control/mqtt_outbox.h); this binds it to
// the library. The broker may come and go: the connection is made again
// with a growing pause.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "control/mqtt_outbox.h"
#include "control/publish_addresses.h"

struct mosquitto;
struct mosquitto_message;

struct MqttSettings {
    BrokerAddress broker;
    std::string caFile;  // mqtts: "" for the system's certificates
    BrokerLogin login;   // user "" for none
    std::string discoveryPrefix;
};

class MqttSink {
public:
    // Connects and waits for the broker's answer; none, with what went wrong
    // in plain words in `problem`, when the broker cannot be reached, the TLS
    // handshake fails or the broker refuses the login.
    static std::unique_ptr<MqttSink> Connect(const MqttSettings& settings, std::string& problem);
    // Says "offline" for the bridge and disconnects.
    ~MqttSink();
    MqttSink(const MqttSink&) = delete;
    MqttSink& operator=(const MqttSink&) = delete;

    void Publish(const LocalTime& time, const PublishedReading& reading);
    void SetAvailability(const std::string& meter, bool online);

private:
    explicit MqttSink(MqttSettings settings);
    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnDisconnect(mosquitto* client, void* self, int result);
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void OnPublish(mosquitto* client, void* self, int messageId);
    // Hands a message to the library. Called with mutex_ held, so that its
    // acknowledgement cannot be taken before its id is known.
    std::optional<int> Hand(const OutgoingMessage& message);

    MqttSettings settings_;
    mosquitto* client_ = nullptr;
    HandMessage hand_;
    std::mutex mutex_;  // guards what follows: the broker's thread and ours both use it
    bool everConnected_ = false;
    int connackResult_ = -1;
    MqttOutbox outbox_;
};
