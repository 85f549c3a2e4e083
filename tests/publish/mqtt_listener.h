#pragma once
// A test's own MQTT client on libmosquitto: subscribes, keeps every message
// it gets with whether the broker sent it as retained, and publishes.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

struct Received {
    std::string topic, payload;
    bool retained = false;
};

class MqttListener {
public:
    // Connects to 127.0.0.1:port with the broker's test login and subscribes
    // to `filter`; Ready() once the broker has confirmed the subscription.
    MqttListener(int port, const std::string& filter);
    ~MqttListener();
    MqttListener(const MqttListener&) = delete;
    MqttListener& operator=(const MqttListener&) = delete;

    bool Ready();
    // Waits until `condition` holds for the messages so far; false after `milliseconds`.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& condition, int milliseconds = 15000);
    std::vector<Received> Messages();
    // The last message on `topic`, or "" when none came.
    std::string Last(const std::string& topic);
    void Publish(const std::string& topic, const std::string& payload);

private:
    mosquitto* client_ = nullptr;
    std::string filter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<Received> messages_;
};
