#pragma once

#include <cstdint>
#include <span>

#include "meter_model.h"
#include "modbus_slave.h"
#include "options.h"
#include "pacing.h"
#include "serial_line.h"
#include "trace.h"

// Everything the meter needs to answer what arrives on the line.
struct Session {
    SerialLine line;
    ModbusSlave slave;
    MeterModel model;
    Trace trace;
    FaultEvery faults;
    bool freeze = false;
    bool store_off_by_one = false;  // a single-register write stores one more than asked
    unsigned pace_baud = 0;         // 0: what is sent goes out at once
    Outbox outbox;                  // sent but not yet on the line
    int address = 1;                // the slave address we answer to
    unsigned long reads_answered = 0;
};

// Handles one burst: the bytes that arrived with no pause longer than a
// Modbus frame gap between them. Its answers are queued at now.
void handle_burst(Session& session, std::span<const std::uint8_t> burst, Clock::time_point now);

// Writes to the line what is due by now.
void send_due(Session& session, Clock::time_point now);

// Writes all that is still queued at once, so that stopping cuts no reply.
void send_rest(Session& session);
