#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "meter_model.h"
#include "modbus_slave.h"
#include "options.h"
#include "pacing.h"
#include "serial_line.h"
#include "trace.h"

// One meter on the line.
struct Meter {
    ModbusSlave slave;
    MeterModel model;
    int address = 1;      // the slave address it answers to
    bool silent = false;  // switched off: hears requests, never answers
    unsigned long reads_answered = 0;
};

// Everything the meters need to answer what arrives on the line.
struct Session {
    SerialLine line;
    std::vector<Meter> meters;
    Trace trace;
    FaultEvery faults;
    bool freeze = false;
    bool store_off_by_one = false;  // a single-register write stores one more than asked
    unsigned pace_baud = 0;         // 0: what is sent goes out at once
    Framing framing = Framing::rtu;
    Outbox outbox;                       // sent but not yet on the line
    std::vector<std::uint8_t> unframed;  // Modbus TCP: the start of a frame still arriving
    unsigned long replies_sent = 0;      // on this line or connection
};

// Handles one burst: the bytes that arrived with no pause longer than a
// Modbus frame gap between them, or a request that is whole before the gap
// (see request_is_whole). Its answers are queued at now.
void handle_burst(Session& session, std::span<const std::uint8_t> burst, Clock::time_point now);

// Whether the bytes received so far are one whole RTU request, checksum
// right, for a meter on this line: a slave answers such a request at once,
// as libmodbus's do, without waiting out the frame gap. Anything else (text
// commands, garbage, partial frames, requests for other slaves or for all)
// is still taken as ended only by the gap.
bool request_is_whole(const Session& session, std::span<const std::uint8_t> burst);

// Writes to the line what is due by now.
void send_due(Session& session, Clock::time_point now);

// Writes all that is still queued at once, so that stopping cuts no reply.
void send_rest(Session& session);
