#pragma once

#include <cstdint>
#include <span>

#include "meter_model.h"
#include "modbus_slave.h"
#include "options.h"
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
    int address = 1;                 // the slave address we answer to
    unsigned long reads_answered = 0;
};

// Handles one burst: the bytes that arrived with no pause longer than a
// Modbus frame gap between them.
void handle_burst(Session& session, std::span<const std::uint8_t> burst);
