#pragma once
// One request and its answer on a blocking line, as the console program
// does them: a reply is framed within the response timeout, checked with the
// window's rules, and the request is sent again up to `retries` times.
#include <cstdint>
#include <optional>
#include <string>

#include "control/frame_collector.h"
#include "link/baud_rates.h"
#include "link/line_types.h"

class SerialLine;

// The console program's exit statuses.
enum class ExitStatus : int {
    Done = 0,
    BadCommandLine = 2,
    PortNotOpen = 3,       // or the device went away
    NoAnswer = 4,          // nothing came back within the timeout, every try
    OnlyDamaged = 5,       // replies came, but none of them good
    Refused = 6,           // the meter answered with a Modbus exception (a read: on every try)
    OutputNotWritten = 7,  // the readings' file or stream took no more
};

// A serial line paces the bytes at its baud rate; a network line has no
// pace, and its answers come within a fixed time.
enum class LinePace { Serial, Network };

struct ExchangeSettings {
    int slaveAddress = 1;
    int baudRate = kDefaultBaudRate;
    int retries = 2;  // further tries after the first
    LinePace pace = LinePace::Serial;
    int byteTimeoutMs = kDefaultByteTimeoutMs;
};

// Tries that went wrong within one exchange (some may have been ridden out).
struct ExchangeCounts {
    int unanswered = 0;  // nothing at all within the timeout
    int damaged = 0;     // incomplete, bad checksum, wrong function or echo, another address
    int refused = 0;     // Modbus exception replies
};

struct ExchangeOutcome {
    ExitStatus status = ExitStatus::Done;
    Bytes frame;            // the good reply (Done), or the last exception reply (Refused)
    int exceptionCode = 0;  // Refused: the meter's exception code
    ExchangeCounts counts;
    std::string problem;  // not Done: what went wrong, in plain words with what to do
};

// Reads registers 0000H-0031H; a good reply's 105 bytes land in frame.
ExchangeOutcome ReadRegisters(SerialLine& line, const ExchangeSettings& settings);
// Writes one register (value 0-65535) and waits for the meter's echo.
ExchangeOutcome WriteRegister(SerialLine& line, const ExchangeSettings& settings, int registerAddress, int value);

// A write as a person checks it: the registers before, the write, and the
// registers read back (register 0000H moves the meter to its new address,
// so the read-back asks that one). Stops at the first exchange that fails,
// except a write left unanswered or answered wrongly, which is read back too.
struct WriteReadBack {
    ExchangeOutcome outcome;  // the failed exchange's (the write's, even when read back), or Done
    Bytes before, after;      // good read replies
};
WriteReadBack WriteWithReadBack(SerialLine& line, const ExchangeSettings& settings, int registerAddress, int value);
