#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How often each fault hits: N means every N-th reply to a read request,
// 0 means never.
struct FaultEvery {
    unsigned bad_crc = 0;
    unsigned exception = 0;
    unsigned short_reply = 0;
    unsigned silent = 0;
    unsigned gaps = 0;
    unsigned stall = 0;
    unsigned stall_ms = 0;  // how long a stalled reply pauses after its first half
    unsigned extra = 0;
    unsigned foreign = 0;
    unsigned unsolicited = 0;
    // One stretch of read requests left unanswered: silent_from to
    // silent_from + silent_count - 1, counted from 1; 0 means none.
    unsigned silent_from = 0;
    unsigned silent_count = 0;
};

// How requests and replies are framed on a TCP connection.
enum class Framing { rtu, mbap };

struct Options {
    std::string link;    // make a pseudo-terminal and link its slave side here
    std::string device;  // or open this serial device
    std::string listen;  // or listen on this HOST:PORT for one TCP connection at a time
    Framing framing = Framing::rtu;
    unsigned baud = 9600;
    std::vector<int> slaves{1};      // the meters on the line, each answering to its address
    std::vector<int> silent_slaves;  // of those, the ones that never answer
    unsigned drop_after = 0;         // TCP: close the connection after this many replies; 0 never
    std::uint32_t seed = 1;
    bool freeze = false;
    bool store_off_by_one = false;
    bool pacing = true;  // write at the baud rate's pace, not all at once
    FaultEvery faults;
    std::string trace;
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

// args are the command-line words after the program name.
ParsedOptions parse_options(const std::vector<std::string>& args);

const char* usage_text();
