#include "app/reader/mqtt_sink.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/reader/stderr_lines.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kFirstRetrySeconds = 1;
constexpr int kLastRetrySeconds = 60;
constexpr int kConnackSeconds = 10;
constexpr int kQos = 1;

}  // namespace

MqttSink::MqttSink(MqttSettings settings) : settings_(std::move(settings)) {}

std::unique_ptr<MqttSink> MqttSink::Connect(const MqttSettings& settings, std::string& problem) {
    mosquitto_lib_init();
    std::unique_ptr<MqttSink> sink(new MqttSink(settings));
    const BrokerAddress& broker = settings.broker;
    const std::string port = DecimalText(broker.port);
    mosquitto* client = mosquitto_new(nullptr, true, sink.get());
    if (client == nullptr) {
        problem = Say(Message::MqttUnreachable, {{"host", broker.host}, {"port", port}, {"reason", "out of memory"}});
        return nullptr;
    }
    sink->client_ = client;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings.login.user.empty()) {
        mosquitto_username_pw_set(client, settings.login.user.c_str(), settings.login.password.c_str());
    }
    if (broker.tls) {
        const char* caFile = settings.caFile.empty() ? nullptr : settings.caFile.c_str();
        const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
        if (mosquitto_tls_set(client, caFile, caPath, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
            problem = Say(Message::MqttTlsFailed, {{"host", broker.host}, {"port", port}});
            return nullptr;
        }
        mosquitto_tls_insecure_set(client, false);
    }
    mosquitto_will_set(client, std::string(kBridgeStatusTopic).c_str(), static_cast<int>(kOffline.size()),
                       kOffline.data(), kQos, true);
    mosquitto_reconnect_delay_set(client, kFirstRetrySeconds, kLastRetrySeconds, true);
    mosquitto_connect_callback_set(client, &MqttSink::OnConnect);
    mosquitto_disconnect_callback_set(client, &MqttSink::OnDisconnect);
    mosquitto_message_callback_set(client, &MqttSink::OnMessage);

    errno = 0;
    int rc = mosquitto_connect(client, broker.host.c_str(), broker.port, kKeepAliveSeconds);
    // The broker's answer to the login comes in the loop; wait for it here so
    // that a refusal ends the start with a reason.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnackSeconds);
    while (rc == MOSQ_ERR_SUCCESS && std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard lock(sink->mutex_);
            if (sink->connackResult_ >= 0) break;
        }
        rc = mosquitto_loop(client, 100, 1);
    }
    int result = -1;
    {
        const std::lock_guard lock(sink->mutex_);
        result = sink->connackResult_;
    }
    // A refusal also ends the loop with an error: the broker's reason comes first.
    if (result > 0) {
        problem = Say(Message::MqttRefused,
                      {{"host", broker.host}, {"port", port}, {"reason", mosquitto_connack_string(result)}});
        return nullptr;
    }
    if (rc == MOSQ_ERR_TLS) {
        problem = Say(Message::MqttTlsFailed, {{"host", broker.host}, {"port", port}});
        return nullptr;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        const std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
        problem = Say(Message::MqttUnreachable, {{"host", broker.host}, {"port", port}, {"reason", reason}});
        return nullptr;
    }
    if (result < 0) {
        problem = Say(Message::MqttNoAnswer,
                      {{"host", broker.host}, {"port", port}, {"seconds", DecimalText(kConnackSeconds)}});
        return nullptr;
    }
    mosquitto_loop_start(client);
    return sink;
}

MqttSink::~MqttSink() {
    if (client_ == nullptr) return;
    bool connected = false;
    {
        const std::lock_guard lock(mutex_);
        connected = connected_;
    }
    if (connected) {
        // A clean disconnect sends no last will: say it ourselves.
        mosquitto_publish(client_, nullptr, std::string(kBridgeStatusTopic).c_str(), static_cast<int>(kOffline.size()),
                          kOffline.data(), kQos, true);
    }
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

void MqttSink::OnConnect(mosquitto* client, void* self, int result) {
    auto& sink = *static_cast<MqttSink*>(self);
    std::vector<MqttMessage> announcements;
    bool again = false;
    {
        const std::lock_guard lock(sink.mutex_);
        sink.connackResult_ = result;
        if (result != 0) return;
        sink.connected_ = true;
        again = std::exchange(sink.everConnected_, true);
    }
    if (again) SayOnStderr(Severity::Info, Say(Message::MqttConnectedAgain));
    const std::string statusTopic = HomeAssistantStatusTopic(sink.settings_.discoveryPrefix);
    mosquitto_subscribe(client, nullptr, statusTopic.c_str(), kQos);
    sink.Send(sink.Announcements(), true);
    std::map<std::string, std::string> pending;
    {
        const std::lock_guard lock(sink.mutex_);
        pending.swap(sink.pendingState_);
    }
    std::vector<MqttMessage> states;
    for (auto& [meter, state] : pending) states.push_back({StateTopic(meter), std::move(state)});
    sink.Send(states, false);
}

void MqttSink::OnDisconnect(mosquitto*, void* self, int result) {
    auto& sink = *static_cast<MqttSink*>(self);
    {
        const std::lock_guard lock(sink.mutex_);
        if (!std::exchange(sink.connected_, false)) return;
    }
    // result 0 is our own disconnect at the end.
    if (result != 0) {
        SayOnStderr(Severity::Warning, Say(Message::MqttConnectionLost, {{"reason", mosquitto_strerror(result)}}));
    }
}

void MqttSink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& sink = *static_cast<MqttSink*>(self);
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   static_cast<size_t>(std::max(0, message->payloadlen)));
    // Home Assistant has (re)started and forgotten what it was told.
    if (payload == kOnline) sink.Send(sink.Announcements(), true);
}

std::vector<MqttMessage> MqttSink::Announcements() {
    const std::lock_guard lock(mutex_);
    std::vector<MqttMessage> messages{{std::string(kBridgeStatusTopic), std::string(kOnline)}};
    for (const auto& [meter, configs] : discovery_) messages.insert(messages.end(), configs.begin(), configs.end());
    for (const auto& [meter, online] : availability_) {
        messages.push_back({AvailabilityTopic(meter), std::string(online ? kOnline : kOffline)});
    }
    return messages;
}

void MqttSink::Send(const std::vector<MqttMessage>& messages, bool retain) {
    for (const MqttMessage& m : messages) {
        mosquitto_publish(client_, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()), m.payload.data(), kQos,
                          retain);
    }
}

void MqttSink::Publish(const LocalTime& time, const PublishedReading& reading) {
    std::vector<MqttMessage> configs;
    bool connected = false;
    {
        const std::lock_guard lock(mutex_);
        auto [known, isNew] = discovery_.try_emplace(reading.meter);
        if (isNew || known->second.size() != reading.quantities.size()) {
            known->second = DiscoveryMessages(settings_.discoveryPrefix, reading);
            configs = known->second;
        }
        connected = connected_;
        if (!connected) {
            // Only the newest reading is worth sending when the broker comes back.
            pendingState_[reading.meter] = StateJson(time, reading);
            return;
        }
    }
    Send(configs, true);
    Send({{StateTopic(reading.meter), StateJson(time, reading)}}, false);
}

void MqttSink::SetAvailability(const std::string& meter, bool online) {
    bool connected = false;
    {
        const std::lock_guard lock(mutex_);
        availability_[meter] = online;
        connected = connected_;
    }
    if (connected) Send({{AvailabilityTopic(meter), std::string(online ? kOnline : kOffline)}}, true);
}
