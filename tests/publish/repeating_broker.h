#pragma once
// A broker that misbehaves in the two ways a publisher must survive: after
// accepting a connection it sends its CONNACK again and again, and it never
// acknowledges a PUBLISH. What it does speak of MQTT 3.1.1 it speaks as the
// protocol says: CONNACK to CONNECT, SUBACK to SUBSCRIBE, PINGRESP to
// PINGREQ. It listens on 127.0.0.1 and counts every PUBLISH it gets.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedPublish {
    std::string topic;
    bool duplicate = false;  // the DUP flag: sent again, not anew
    bool retained = false;
};

class RepeatingBroker {
public:
    // After each accepted CONNECT: one CONNACK, then `repeats` more, one every `everyMs`.
    RepeatingBroker(int repeats, int everyMs);
    ~RepeatingBroker();
    RepeatingBroker(const RepeatingBroker&) = delete;
    RepeatingBroker& operator=(const RepeatingBroker&) = delete;

    int port() const { return port_; }
    int ConnacksSent();
    std::vector<ReceivedPublish> Publishes();
    // Waits until `condition` holds; false after `milliseconds`.
    bool WaitFor(const std::function<bool(RepeatingBroker&)>& condition, int milliseconds = 15000);

private:
    void Serve();
    // Answers each whole packet at the start of `bytes` and removes it; false when the client is to be dropped.
    bool TakePackets(int client, std::string& bytes);

    int listener_ = -1;
    int port_ = 0;
    int repeats_, everyMs_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    int connacks_ = 0;
    bool connected_ = false;  // a CONNECT was answered on the current client
    std::vector<ReceivedPublish> publishes_;
    std::thread thread_;
};
