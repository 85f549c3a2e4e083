#pragma once
// A blocking serial line, for the console program that asks and waits
// instead of reacting to events. The Qt SerialPort and Win32 COM lines
// implement it; tests use an in-memory fake.
//
// Contract:
// - The line is open with 8 data bits, no parity, 1 stop bit and no flow
//   control when the caller gets it.
// - Send puts all bytes on the line, in order, and returns once they are
//   handed to the device; false when the device has gone away.
// - Receive waits at most timeoutMs (0: does not wait) for bytes to arrive and
//   appends the bytes received and not yet handed out, in arrival order, to
//   `into`; with 0 too it hands out what has already arrived, since callers
//   take nothing for the line's silence. It may return early with nothing. A line may hand out a bounded
//   amount a call (a network line a few kilobytes), the rest at the next.
//   False when the device has gone away.
// - Discard drops every byte received and not yet handed out.
// - Rest waits `duration`, to the microsecond as far as the system can,
//   without handing out anything; bytes that arrive meanwhile are kept for
//   the next Receive. (A frame gap at 115200 bit/s is 0.3 ms.)
// - Now is a steady clock in microseconds that Receive's waiting and Rest
//   advance.
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual bool Send(std::span<const std::uint8_t> bytes) = 0;
    virtual bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) = 0;
    virtual void Discard() = 0;
    virtual void Rest(std::chrono::microseconds duration) = 0;
    virtual std::chrono::microseconds Now() const = 0;
};

// The system's steady clock, which the real lines give as Now.
inline std::chrono::microseconds SteadyClockNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}
