/*
 * Runs the meter model without any line. start_meter fills a register array from a seed, slave
 * address and baud, and returns the model state. Each tick_meter call advances that state one step
 * and rewrites the registers. The tests cover the invariants between registers over thousands of
 * ticks, decimal scaling from the format register, a written charge being kept, and the
 * temperature encoding.
 */
#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "meter_model.h"

namespace {

// regs is declared before model, so it is value-initialised before start_meter writes into it in
// model's initialiser.
struct Meter {
    std::array<std::uint16_t, kRegisterCount> regs{};
    MeterModel model;

    explicit Meter(std::uint32_t seed) : model(start_meter(regs, seed, 1, 9600)) {}
    void tick() { tick_meter(model, regs); }
    // Bit 0x10 of the format register is the sign of the current, and it is set while discharging.
    bool discharging() const { return (regs[kRegFormat] & 0x10) != 0; }
};

// Raw values from 4096 up carry a magnitude below zero: 4121 gives -25.
int temperature(std::uint16_t raw) { return raw >= 4096 ? -(raw - 4096) : raw; }

TEST(MeterSimModel, EveryTickKeepsTheRegistersConsistent) {
    for (std::uint32_t seed : {1u, 2u, 99u}) {
        Meter m(seed);
        bool saw_charge = false, saw_discharge = false, saw_frost = false, saw_warm = false;
        for (int t = 0; t < 2000; ++t) {
            const std::uint16_t ah = m.regs[kRegAh], wh = m.regs[kRegWh], km = m.regs[kRegDistance];
            m.tick();
            SCOPED_TRACE("seed " + std::to_string(seed) + " tick " + std::to_string(t));

            // The sign bit and the counters agree with the direction of the current.
            if (m.discharging()) {
                saw_discharge = true;
                EXPECT_LE(m.regs[kRegAh], ah);
                EXPECT_GE(m.regs[kRegWh], wh);
                EXPECT_GT(m.regs[kRegSpeed], 0);
            } else {
                saw_charge = true;
                EXPECT_GE(m.regs[kRegAh], ah);
                EXPECT_EQ(m.regs[kRegWh], wh);
                EXPECT_EQ(m.regs[kRegSpeed], 0);
            }
            EXPECT_GE(m.regs[kRegDistance], km);
            EXPECT_LE(m.regs[kRegAh], m.regs[kRegCapacity]);
            // The percentage is in hundredths, using integer division: a charge of 300 with
            // capacity 600 gives 300 * 10000 / 600 = 5000.
            EXPECT_EQ(m.regs[kRegPercent], m.regs[kRegAh] * 10000 / m.regs[kRegCapacity]);
            EXPECT_GT(m.regs[kRegCurrent], 0);
            EXPECT_GE(m.regs[kRegVoltage], 4700);
            EXPECT_LE(m.regs[kRegVoltage], 5500);

            for (int reg : {kRegTemp1, kRegTemp2}) {
                const std::uint16_t raw = m.regs[reg];
                // Above zero the range is 0 to 1250. Below zero it is 4097 to 4496, so raw 4096
                // never appears.
                EXPECT_TRUE(raw <= 1250 || (raw > 4096 && raw <= 4096 + 400)) << "register " << reg << " = " << raw;
            }
            saw_frost |= temperature(m.regs[kRegTemp2]) < 0;
            saw_warm |= temperature(m.regs[kRegTemp2]) > 0;
        }
        EXPECT_TRUE(saw_charge && saw_discharge) << "seed " << seed;
        EXPECT_TRUE(saw_frost && saw_warm) << "seed " << seed;
    }
}

TEST(MeterSimModel, DecimalPlacesFollowTheFormatRegister) {
    Meter coarse(3), fine(3);
    // One voltage decimal and three current decimals instead of two each.
    coarse.regs[kRegFormat] = static_cast<std::uint16_t>((coarse.regs[kRegFormat] & 0xF0F0) | 0x0103);
    coarse.tick();
    fine.tick();
    // Both meters come from seed 3, so their values agree. One decimal fewer divides by 10, and
    // one decimal more multiplies by 10.
    EXPECT_EQ(coarse.regs[kRegVoltage], fine.regs[kRegVoltage] / 10);
    EXPECT_EQ(coarse.regs[kRegCurrent] / 10, fine.regs[kRegCurrent]);
    EXPECT_EQ(coarse.regs[kRegFormat] & 0x0F0F, 0x0103) << "the meter keeps the decimals it was given";
    EXPECT_EQ(coarse.discharging(), fine.discharging());
}

TEST(MeterSimModel, WrittenChargeIsWhereCountingGoesOn) {
    Meter m(4);
    while (!m.discharging()) m.tick();
    m.regs[kRegAh] = 300;
    m.tick();
    ASSERT_TRUE(m.discharging());
    EXPECT_LE(m.regs[kRegAh], 300);
    EXPECT_GE(m.regs[kRegAh], 300 - 10);  // at most 40 A for a minute
}

TEST(MeterSimModel, TemperatureEncodingMarksNegativesWith4096) {
    EXPECT_EQ(encode_temperature(253), 253);
    EXPECT_EQ(encode_temperature(0), 0);
    EXPECT_EQ(encode_temperature(-1), 4097);
    EXPECT_EQ(encode_temperature(-25), 4121);
}

}  // namespace
