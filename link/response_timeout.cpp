/*
 * Works out how long bytes take on the wire and how long to wait for a reply to the read request.
 */
#include "link/response_timeout.h"

#include "link/request_frames.h"

namespace {
constexpr int kTurnRoundMs = 1000;
constexpr int kRequestLength = 8;
constexpr int kBitsPerByte = 10;
}  // namespace

long long WireMs(size_t bytes, int baudRate) {
    if (baudRate <= 0) return 0;
    return static_cast<long long>(bytes) * kBitsPerByte * 1000 / baudRate;
}

int ResponseTimeoutMs(int baudRate) {
    if (baudRate <= 0) return kTurnRoundMs;
    // Ten bits per byte (start, 8 data, stop); at 9600 bit/s, 1130000 / 9600 rounds up to 118, so
    // the timeout is 1118 ms.
    const long long bitMs = static_cast<long long>(kRequestLength + kReplyLength) * kBitsPerByte * 1000;
    return kTurnRoundMs + static_cast<int>((bitMs + baudRate - 1) / baudRate);
}
