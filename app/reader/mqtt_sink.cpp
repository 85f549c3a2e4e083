/*
 * Binds the MQTT outbox to libmosquitto. Connect builds the client and sets the login, TLS, a
 * retained offline last will and a growing reconnect pause. It then runs the library loop on the
 * calling thread until the broker answers the login, and only after that starts the library's own
 * thread. From then on the callbacks run on that thread while Publish and SetAvailability run on
 * the caller's; all of them pass the shared outbox to its Take functions under mutex_, and
 * messages leave through Hand.
 */
#include "app/reader/mqtt_sink.h"

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "control/mqtt_problems.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// Keep-alive interval; the reconnect pause grows from 1 second to at most 60.
constexpr int kKeepAliveSeconds = 30;
constexpr int kFirstRetrySeconds = 1;
constexpr int kLastRetrySeconds = 60;
constexpr int kConnackSeconds = 10;
constexpr int kQos = 1;

void PrintLine(std::FILE* out, const std::string& text) { std::fprintf(out, "%s\n", text.c_str()); }

}  // namespace

// hand_ captures `this`, so a sink must stay where it was built: copying is deleted, and Connect
// makes it on the heap.
MqttSink::MqttSink(MqttSettings settings)
    : settings_(std::move(settings)), hand_([this](const OutgoingMessage& message) { return Hand(message); }) {
    outbox_.discoveryPrefix = settings_.discoveryPrefix;
}

std::unique_ptr<MqttSink> MqttSink::Connect(const MqttSettings& settings, std::string& problem) {
    mosquitto_lib_init();
    // new rather than make_unique, because the constructor is private. The sink goes to
    // mosquitto_new as the user data each callback receives as `self`.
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
        // Without a CA file, TLS checks the broker against the system certificate directory.
        const char* caPath = caFile ? nullptr : "/etc/ssl/certs";
        if (mosquitto_tls_set(client, caFile, caPath, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
            problem = Say(Message::MqttTlsFailed, {{"host", broker.host}, {"port", port}});
            return nullptr;
        }
        // false: the broker's certificate and host name are verified.
        mosquitto_tls_insecure_set(client, false);
    }
    // If the connection drops without a clean disconnect, the broker publishes a retained offline
    // status for the bridge.
    mosquitto_will_set(client, std::string(kBridgeStatusTopic).c_str(), static_cast<int>(kOffline.size()),
                       kOffline.data(), kQos, true);
    mosquitto_reconnect_delay_set(client, kFirstRetrySeconds, kLastRetrySeconds, true);
    mosquitto_connect_callback_set(client, &MqttSink::OnConnect);
    mosquitto_disconnect_callback_set(client, &MqttSink::OnDisconnect);
    mosquitto_message_callback_set(client, &MqttSink::OnMessage);
    mosquitto_publish_callback_set(client, &MqttSink::OnPublish);

    errno = 0;
    int rc = mosquitto_connect(client, broker.host.c_str(), broker.port, kKeepAliveSeconds);
    // The broker's answer to the login comes in the loop; wait for it here so
    // that a refusal ends the start with a reason.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnackSeconds);
    // connackResult_ stays -1 until OnConnect, called from within mosquitto_loop here, records the
    // broker's answer; it is read under mutex_ like every other use.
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
        problem = RefusalText(result, broker.host, broker.port);
        return nullptr;
    }
    if (rc == MOSQ_ERR_TLS) {
        problem = Say(Message::MqttTlsFailed, {{"host", broker.host}, {"port", port}});
        return nullptr;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        // MOSQ_ERR_ERRNO means the system error in errno is the reason, which is why errno was
        // cleared before connecting.
        const std::string reason = ReasonText(rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
        problem = Say(Message::MqttUnreachable, {{"host", broker.host}, {"port", port}, {"reason", reason}});
        return nullptr;
    }
    if (result < 0) {
        problem = Say(Message::MqttNoAnswer,
                      {{"host", broker.host}, {"port", port}, {"seconds", DecimalText(kConnackSeconds)}});
        return nullptr;
    }
    // Only now does the library's thread take over the loop; from here the callbacks can run
    // alongside Publish.
    mosquitto_loop_start(client);
    return sink;
}

MqttSink::~MqttSink() {
    if (client_ == nullptr) return;
    bool connected = false;
    {
        const std::lock_guard lock(mutex_);
        connected = outbox_.link == BrokerLink::Up;
    }
    if (connected) {
        // A clean disconnect sends no last will: say it ourselves.
        mosquitto_publish(client_, nullptr, std::string(kBridgeStatusTopic).c_str(), static_cast<int>(kOffline.size()),
                          kOffline.data(), kQos, true);
    }
    mosquitto_disconnect(client_);
    // false: waits for the library's thread to end rather than stopping it, so no callback runs on
    // a destroyed sink.
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

std::optional<int> MqttSink::Hand(const OutgoingMessage& message) {
    int id = 0;
    const int rc = mosquitto_publish(client_, &id, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), kQos, message.retain);
    // A refused publish gives no id.
    if (rc != MOSQ_ERR_SUCCESS) return std::nullopt;
    return id;
}

void MqttSink::OnConnect(mosquitto* client, void* self, int result) {
    auto& sink = *static_cast<MqttSink*>(self);
    bool again = false;
    {
        const std::lock_guard lock(sink.mutex_);
        sink.connackResult_ = result;
        // A refusal is only recorded, for Connect to report.
        if (result != 0) return;
        // A connack the outbox marks as repeated brings neither a new subscription nor the
        // reconnection notice.
        if (TakeConnack(sink.outbox_, sink.hand_) == Connack::Repeated) return;
        // false on the first connection and true after it, so only a reconnection is announced.
        again = std::exchange(sink.everConnected_, true);
        const std::string statusTopic = HomeAssistantStatusTopic(sink.settings_.discoveryPrefix);
        // Subscribes to Home Assistant's status topic so that its messages reach OnMessage.
        mosquitto_subscribe(client, nullptr, statusTopic.c_str(), kQos);
    }
    // Printed after the lock is released.
    if (again) PrintLine(stderr, Say(Message::MqttConnectedAgain));
}

void MqttSink::OnDisconnect(mosquitto*, void* self, int result) {
    auto& sink = *static_cast<MqttSink*>(self);
    {
        const std::lock_guard lock(sink.mutex_);
        // Already down: a second disconnect report is ignored, so the loss is said once.
        if (sink.outbox_.link == BrokerLink::Down) return;
        TakeDisconnect(sink.outbox_);
    }
    // result 0 is our own disconnect at the end.
    if (result != 0)
        PrintLine(stderr, Say(Message::MqttConnectionLost, {{"reason", ReasonText(mosquitto_strerror(result))}}));
}

void MqttSink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto& sink = *static_cast<MqttSink*>(self);
    const std::string_view payload(static_cast<const char*>(message->payload),
                                   static_cast<size_t>(std::max(0, message->payloadlen)));
    // Steady-clock milliseconds: a monotonic time for the outbox, not the wall-clock time.
    const long long nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const std::lock_guard lock(sink.mutex_);
    TakeHomeAssistantStatus(sink.outbox_, payload, nowMs, sink.hand_);
}

void MqttSink::OnPublish(mosquitto*, void* self, int messageId) {
    auto& sink = *static_cast<MqttSink*>(self);
    const std::lock_guard lock(sink.mutex_);
    // The broker's acknowledgement of a QoS 1 message, matched by the outbox against the ids Hand
    // returned.
    TakeAcknowledgement(sink.outbox_, messageId, sink.hand_);
}

void MqttSink::Publish(const LocalTime& time, const PublishedReading& reading) {
    // Called from the reader's thread; the lock keeps it from interleaving with the callbacks on
    // the library's thread.
    const std::lock_guard lock(mutex_);
    TakeReading(outbox_, time, reading, hand_);
}

void MqttSink::SetAvailability(const std::string& meter, bool online) {
    const std::lock_guard lock(mutex_);
    TakeAvailability(outbox_, meter, online, hand_);
}
