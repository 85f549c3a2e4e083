#pragma once
// Readings to an MQTT broker through libmosquitto, for Home Assistant: the
// state of each meter, its discovery configs (retained, sent again whenever
// the broker connection comes back or Home Assistant says "online"), the
// bridge's status with "offline" as its last will, and each meter's
// availability. The broker may come and go: the connection is made again
// with a growing pause, and only the last state of each meter waits for it.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control/publish_addresses.h"
#include "control/publish_mqtt.h"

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
    void Send(const std::vector<MqttMessage>& messages, bool retain);
    // Everything a broker that has just (re)connected must hear.
    std::vector<MqttMessage> Announcements();

    MqttSettings settings_;
    mosquitto* client_ = nullptr;
    std::mutex mutex_;  // guards what follows: the broker's thread and ours both use it
    bool connected_ = false;
    bool everConnected_ = false;
    int connackResult_ = -1;
    std::map<std::string, std::vector<MqttMessage>> discovery_;  // by meter
    std::map<std::string, bool> availability_;                   // by meter
    std::map<std::string, std::string> pendingState_;            // by meter, while the broker is away
};
