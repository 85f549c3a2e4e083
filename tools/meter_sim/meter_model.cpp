#include "meter_model.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int64_t kMasPerTenthAh = 360000;  // 0.1 Ah in mA*s
constexpr std::int64_t kMwsPerWh = 3600000;
constexpr std::int64_t kSpeedSecondsPerHundredthKm = 360;  // 0.01 km at 0.1 km/h

// Uniform draw from [lo, hi]; plain modulo keeps the sequence the same with
// every standard library.
std::int32_t draw(std::mt19937& rng, std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

std::uint16_t clamp_u16(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

// A value in thousandths shown with the given decimal places.
std::uint16_t scaled(std::int64_t milli, int decimals) {
    decimals = std::clamp(decimals, 0, 4);
    for (int d = decimals; d < 3; ++d) milli /= 10;
    for (int d = 3; d < decimals; ++d) milli *= 10;
    return clamp_u16(milli);
}

std::int64_t capacity_mas(Registers regs) { return std::int64_t{regs[kRegCapacity]} * kMasPerTenthAh; }

std::int64_t charge_mas(const MeterModel& m, Registers regs) {
    return std::int64_t{regs[kRegAh]} * kMasPerTenthAh + m.charge_rest_mas;
}

void choose_load(MeterModel& m, Registers regs) {
    const std::int64_t cap = capacity_mas(regs);
    const std::int64_t percent = cap > 0 ? charge_mas(m, regs) * 100 / cap : 0;
    bool charge = draw(m.rng, 1, 10) <= 3;
    if (percent < 15) charge = true;
    if (percent > 95) charge = false;
    m.target_ma = charge ? draw(m.rng, 5000, 15000) : -draw(m.rng, 3000, 40000);
    m.segment_ticks = draw(m.rng, 10, 40);
}

void publish(const MeterModel& m, Registers regs) {
    const bool discharging = m.current_ma < 0;
    const int volt_decimals = (regs[kRegFormat] >> 8) & 0x0F;
    const int current_decimals = regs[kRegFormat] & 0x0F;
    regs[kRegFormat] = static_cast<std::uint16_t>((regs[kRegFormat] & 0xFF0F) | (discharging ? 0x10 : 0));
    regs[kRegVoltage] = scaled(m.voltage_mv, volt_decimals);
    regs[kRegCurrent] = scaled(std::abs(m.current_ma), current_decimals);
    regs[kRegTemp1] = encode_temperature(m.temp1_dc);
    regs[kRegTemp2] = encode_temperature(m.temp2_dc);
    regs[kRegPercent] = regs[kRegCapacity] > 0 ? clamp_u16(std::int64_t{regs[kRegAh]} * 10000 / regs[kRegCapacity]) : 0;
    regs[kRegSpeed] = clamp_u16(m.speed_dkmh);

    // Alarms compare against the limits in tenths of a volt, amp and degree.
    const bool over_voltage = m.voltage_mv / 100 > regs[kRegVoltageHigh];
    const bool over_temp = m.temp1_dc > regs[kRegTempHigh];
    const bool over_current = std::abs(m.current_ma) / 100 > regs[kRegCurrentHigh];
    regs[kRegOverVoltTemp] = static_cast<std::uint16_t>((over_voltage ? 0x100 : 0) | (over_temp ? 1 : 0));
    // The relay stays closed while nothing is out of range.
    const bool relay = !(over_voltage || over_temp || over_current);
    regs[kRegOverCurrentRelay] = static_cast<std::uint16_t>((over_current ? 0x100 : 0) | (relay ? 1 : 0));
}

void settle_voltage(MeterModel& m, Registers regs) {
    const std::int64_t cap = capacity_mas(regs);
    const std::int64_t permille = cap > 0 ? std::min<std::int64_t>(charge_mas(m, regs) * 1000 / cap, 1000) : 0;
    // 16 LiFePO4 cells: about 48 V empty to 54 V full, 20 mOhm inside.
    m.voltage_mv = static_cast<std::int32_t>(48000 + 6 * permille + m.current_ma / 50 + draw(m.rng, -30, 30));
}

// The meter rides on a vehicle: it moves while the battery discharges.
void settle_speed(MeterModel& m) {
    m.speed_dkmh = m.current_ma < 0 ? std::max(0, -m.current_ma / 100 + draw(m.rng, -5, 5)) : 0;
}

}  // namespace

std::uint16_t encode_temperature(std::int32_t tenths) {
    return tenths < 0 ? clamp_u16(4096 + std::int64_t{-tenths}) : clamp_u16(tenths);
}

MeterModel start_meter(Registers regs, std::uint32_t seed, int slave, unsigned baud) {
    std::fill(regs.begin(), regs.end(), 0);
    regs[kRegSlave] = static_cast<std::uint16_t>(slave);
    regs[0x01] = 0;             // settings screen not open
    regs[kRegFormat] = 0x1202;  // 2 voltage decimals, 1 for 001EH, 2 current decimals
    regs[kRegCapacity] = 1000;  // 100.0 Ah
    regs[0x0A] = 584;           // 58.4 V counts as full
    regs[kRegVoltageHigh] = 600;
    regs[0x0D] = 420;
    regs[kRegCurrentHigh] = 1000;
    regs[0x0F] = 0;
    regs[kRegTempHigh] = 650;
    regs[0x11] = 0;
    regs[0x12] = 650;
    regs[0x13] = 0;
    regs[0x14] = 30;   // seconds out of range before the alarm
    regs[0x15] = 120;  // backlight countdown in seconds
    regs[0x16] = 50;   // 0.50 A
    regs[0x17] = 31250;
    regs[0x18] = 1000;  // 100.0 A shunt
    regs[0x19] = 0;
    regs[0x1A] = 0;
    regs[0x1B] = 2;     // Modbus output mode
    regs[0x1E] = 2000;  // tyre circumference, 200.0
    regs[0x21] = 30720;
    regs[kRegBaud] = static_cast<std::uint16_t>(baud / 100);
    regs[0x23] = (192 << 8) | 168;
    regs[0x24] = (1 << 8) | 100;
    regs[0x25] = 8080;
    regs[0x26] = (24 << 8) | 5;  // serial number: 2024, May
    regs[0x27] = (15 << 8) | 3;  // day 15, batch 3
    regs[0x28] = 1024;
    regs[0x29] = 9999;
    regs[0x2A] = 12;
    regs[0x2B] = 34;
    regs[0x2C] = 95;  // 0-95 V range
    regs[0x2D] = 12;
    regs[0x2E] = 0x0102;
    regs[0x2F] = 2024;
    regs[0x30] = 515;  // 5.15
    regs[0x31] = 100;  // 1.00

    MeterModel m;
    m.rng.seed(seed);
    regs[kRegAh] = static_cast<std::uint16_t>(draw(m.rng, 600, 900));
    regs[kRegWh] = static_cast<std::uint16_t>(draw(m.rng, 0, 500));
    regs[kRegDistance] = static_cast<std::uint16_t>(draw(m.rng, 0, 2000));
    m.temp1_dc = draw(m.rng, 200, 300);
    m.temp2_dc = draw(m.rng, -50, 50);
    choose_load(m, regs);
    m.current_ma = m.target_ma;
    settle_voltage(m, regs);
    settle_speed(m);
    publish(m, regs);
    return m;
}

void tick_meter(MeterModel& m, Registers regs) {
    if (--m.segment_ticks <= 0) choose_load(m, regs);
    m.current_ma = m.target_ma + draw(m.rng, -300, 300);

    const std::int64_t cap = capacity_mas(regs);
    std::int64_t charge =
        std::clamp<std::int64_t>(charge_mas(m, regs) + std::int64_t{m.current_ma} * kTickSeconds, 0, cap);
    regs[kRegAh] = static_cast<std::uint16_t>(charge / kMasPerTenthAh);
    m.charge_rest_mas = charge % kMasPerTenthAh;

    settle_voltage(m, regs);

    if (m.current_ma < 0) {
        std::int64_t energy = m.energy_rest_mws + std::int64_t{m.voltage_mv} * -m.current_ma / 1000 * kTickSeconds;
        regs[kRegWh] = static_cast<std::uint16_t>(regs[kRegWh] + energy / kMwsPerWh);  // wraps like the meter's counter
        m.energy_rest_mws = energy % kMwsPerWh;
    }

    // The first probe warms with the current; the second follows the air
    // around freezing, so both temperature signs show up.
    const std::int32_t temp1_target = 250 + std::abs(m.current_ma) / 500;
    m.temp1_dc += (temp1_target - m.temp1_dc) / 4 + draw(m.rng, -2, 2);
    m.temp2_dc = std::clamp(m.temp2_dc + draw(m.rng, -4, 4), -80, 80);

    settle_speed(m);
    publish(m, regs);

    std::int64_t travelled = m.distance_rest + std::int64_t{regs[kRegSpeed]} * kTickSeconds;
    regs[kRegDistance] = static_cast<std::uint16_t>(regs[kRegDistance] + travelled / kSpeedSecondsPerHundredthKm);
    m.distance_rest = travelled % kSpeedSecondsPerHundredthKm;
}
