#pragma once
// A serial line that is only listened to, for hearing a line that another master drives: it has no way to send,
// and the real ones open the device for reading alone, so that not a byte can go out of it.
//
// Contract:
// - The line is open with 8 data bits, no parity, 1 stop bit and no flow control when the caller gets it.
// - Receive waits at most timeoutMs (0: does not wait) for bytes to arrive and appends every byte received and not
//   yet handed out, in arrival order, to `into`; it may return early with nothing. False when the device has gone
//   away.
// - Rest waits `duration`, to the microsecond as far as the system can, without handing out anything; bytes that
//   arrive meanwhile are kept for the next Receive.
// - Now is a steady clock in microseconds that Receive's waiting and Rest advance.
#include <chrono>
#include <cstdint>
#include <vector>

class ListeningLine {
public:
    virtual ~ListeningLine() = default;
    virtual bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) = 0;
    virtual void Rest(std::chrono::microseconds duration) = 0;
    virtual std::chrono::microseconds Now() const = 0;
};
