#include "tests/publish/mqtt_listener.h"

#include <mosquitto.h>

#include <chrono>

#include "tests/publish/servers.h"

MqttListener::MqttListener(int port, const std::string& filter) : filter_(filter) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_username_pw_set(client_, Broker::kUser, Broker::kPassword);
    mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int result) {
        if (result == 0) mosquitto_subscribe(client, nullptr, static_cast<MqttListener*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
        auto& listener = *static_cast<MqttListener*>(self);
        const std::lock_guard lock(listener.mutex_);
        listener.subscribed_ = true;
        listener.changed_.notify_all();
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto& listener = *static_cast<MqttListener*>(self);
        const std::lock_guard lock(listener.mutex_);
        listener.messages_.push_back(
            {m->topic, std::string(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)),
             m->retain});
        listener.changed_.notify_all();
    });
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
}

MqttListener::~MqttListener() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
    mosquitto_lib_cleanup();
}

bool MqttListener::Ready() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return subscribed_; });
}

bool MqttListener::WaitFor(const std::function<bool(const std::vector<Received>&)>& condition, int milliseconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return condition(messages_); });
}

std::vector<Received> MqttListener::Messages() {
    const std::lock_guard lock(mutex_);
    return messages_;
}

std::string MqttListener::Last(const std::string& topic) {
    const std::lock_guard lock(mutex_);
    for (auto m = messages_.rbegin(); m != messages_.rend(); ++m) {
        if (m->topic == topic) return m->payload;
    }
    return {};
}

void MqttListener::Publish(const std::string& topic, const std::string& payload) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
}
