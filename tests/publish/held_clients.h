#pragma once
// HTTP clients on the loopback, written with plain sockets so that a test
// decides every byte and every wait: one exchange at a time, and a crowd that
// holds connections the way careless and hostile clients do.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct RawAnswer {
    int status = 0;  // 0: no answer within the time given
    std::string head, body;
};
// Sends `request` as it is to 127.0.0.1:port and reads until the server
// closes, for at most `withinMs` in all.
RawAnswer Exchange(int port, const std::string& request, int withinMs);

// On a thread of its own until destroyed: `idle` clients that connect and
// send nothing; `neverReading` ones with a small receive buffer that send a
// request and never read a byte; `trickling` ones that send a request a byte
// a second. An idle or trickling client that the server closes connects
// again at once, so the crowd stays as large for as long as the test runs.
class HeldClients {
public:
    HeldClients(int port, int idle, int neverReading, int trickling);
    ~HeldClients();
    HeldClients(const HeldClients&) = delete;
    HeldClients& operator=(const HeldClients&) = delete;

    // True once every client has connected; false after `withinMs`.
    bool AllConnected(int withinMs);
    // True once the server has closed every idle and trickling client at
    // least once; false after `withinMs`.
    bool EachCutOffOnce(int withinMs);
    // The status lines' codes that idle and trickling clients were sent before being closed (0: closed without one).
    std::set<int> StatusesBeforeClosing();

private:
    enum class Kind { Idle, NeverReading, Trickling };
    struct Client {
        Kind kind = Kind::Idle;
        int socket = -1;
        size_t trickled = 0;  // bytes of the request sent so far
        bool cutOff = false;  // closed by the server at least once
        std::string received;
    };
    void Run();
    void Open(Client& client);
    template <typename Condition>
    bool WaitFor(int withinMs, Condition condition);

    const int port_;
    std::vector<Client> clients_;  // the thread's own
    int stopRead_ = -1, stopWrite_ = -1;

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    bool connected_ = false;
    size_t cutOff_ = 0;  // idle and trickling clients closed by the server at least once
    size_t toCut_ = 0;
    std::set<int> statuses_;
    std::thread thread_;
};
