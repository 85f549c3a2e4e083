#pragma once
// The simulated meter's trace file (meter_sim --trace), read as it grows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using RegisterValues = std::array<std::uint16_t, 50>;

// "reply <n> <faults> <50 values>": the values the n-th read reply was built from.
struct TracedReply {
    unsigned long n = 0;
    std::string faults;  // "ok", or fault names joined by "+"
    RegisterValues values{};
};

// "write <address> <value>", after the reply numbered afterReply (0: before any).
struct TracedWrite {
    int address = 0;
    int value = 0;
    unsigned long afterReply = 0;
};

// Whether all 105 bytes of the reply went out as built: gaps and a stall only
// slow them down, and extra bytes come after them.
bool CarriesWholeReply(const TracedReply& reply);

struct TraceEvents {
    std::vector<TracedReply> replies;
    std::vector<TracedWrite> writes;
};

class TraceFollower {
public:
    explicit TraceFollower(std::string path) : path_(std::move(path)) {}

    // What the lines completed since the last call say; a line still being
    // written waits for the next call.
    TraceEvents ReadNew();

private:
    std::string path_;
    long long offset_ = 0;
    std::string partial_;
    unsigned long lastReply_ = 0;
};
