#pragma once

#include <cstdint>
#include <random>
#include <span>

inline constexpr int kRegisterCount = 50;

// Register addresses the simulation reads or writes.
enum Reg : int {
    kRegSlave = 0x00,
    kRegFormat = 0x02,
    kRegVoltage = 0x03,
    kRegCurrent = 0x04,
    kRegTemp1 = 0x05,
    kRegTemp2 = 0x06,
    kRegAh = 0x07,
    kRegWh = 0x08,
    kRegCapacity = 0x09,
    kRegPercent = 0x0B,
    kRegVoltageHigh = 0x0C,
    kRegCurrentHigh = 0x0E,
    kRegTempHigh = 0x10,
    kRegOverVoltTemp = 0x1C,
    kRegOverCurrentRelay = 0x1D,
    kRegSpeed = 0x1F,
    kRegDistance = 0x20,
    kRegBaud = 0x22,
};

using Registers = std::span<std::uint16_t, kRegisterCount>;

// The physical state behind the measured registers. Charge, energy and
// distance live in their registers (so a written value carries on from
// there); only the parts below the register's resolution are kept here.
struct MeterModel {
    std::mt19937 rng;
    std::int32_t current_ma = 0;  // negative while discharging
    std::int32_t target_ma = 0;
    int segment_ticks = 0;  // ticks left before the load changes
    std::int32_t voltage_mv = 0;
    std::int32_t temp1_dc = 0;  // tenths of a degree
    std::int32_t temp2_dc = 0;
    std::int32_t speed_dkmh = 0;       // tenths of a km/h
    std::int64_t charge_rest_mas = 0;  // below 0.1 Ah
    std::int64_t energy_rest_mws = 0;  // below 1 Wh
    std::int64_t distance_rest = 0;    // below 0.01 km, in (0.1 km/h x s)
};

// Simulated seconds that pass on each tick, so that a few polls already
// show the charge and energy counters move.
inline constexpr int kTickSeconds = 60;

// Fills all 50 registers with the meter's starting contents.
MeterModel start_meter(Registers regs, std::uint32_t seed, int slave, unsigned baud);

// Advances the measurements by one tick and publishes them.
void tick_meter(MeterModel& model, Registers regs);

// Temperature register encoding: 4096 + magnitude for values below zero.
std::uint16_t encode_temperature(std::int32_t tenths);
