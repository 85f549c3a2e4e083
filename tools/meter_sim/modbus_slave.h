#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <modbus.h>

#include "meter_model.h"

// libmodbus as the meter's protocol engine. It reads requests from one end
// of a socket pair that we feed with bytes from the line, and writes its
// replies back there, so that every request is decoded and checked by an
// implementation independent of the host's.
struct ModbusSlave {
    modbus_t* ctx = nullptr;
    modbus_mapping_t* map = nullptr;
    int feed_fd = -1;  // our end; libmodbus owns the other
};

// Returns an empty error on success, else what went wrong in plain words.
std::string open_modbus_slave(ModbusSlave& slave, int address);
void close_modbus_slave(ModbusSlave& slave);

Registers slave_registers(ModbusSlave& slave);

struct Received {
    std::size_t consumed = 0;           // bytes libmodbus took from the front
    std::vector<std::uint8_t> request;  // the checked request; empty if rejected
    std::string error;                  // why a request was rejected
};

// Hands bytes to libmodbus, which takes one request's worth of them.
Received receive_request(ModbusSlave& slave, std::span<const std::uint8_t> bytes);

// The reply libmodbus builds for a request (empty for a broadcast): the
// normal one, or a "slave device failure" exception reply.
std::vector<std::uint8_t> reply_to(ModbusSlave& slave, const std::vector<std::uint8_t>& request, bool exception);

// Switches the address the slave answers to.
bool set_slave_address(ModbusSlave& slave, int address);
