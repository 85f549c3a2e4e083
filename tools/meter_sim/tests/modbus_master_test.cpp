// The meter as an independent libmodbus master sees it.

#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "sim_fixture.h"

namespace {

using Regs = std::array<std::uint16_t, 50>;

// Reads all 50 holding registers from address 0 in one request. A failed read leaves zeros and
// records a failure with libmodbus's message.
Regs read_all(modbus_t* ctx) {
    Regs regs{};
    EXPECT_EQ(modbus_read_registers(ctx, 0, 50, regs.data()), 50) << modbus_strerror(errno);
    return regs;
}

// Tenths of a degree from the temperature encoding (4096 + magnitude below zero).
int temperature(std::uint16_t raw) { return raw >= 4096 ? -(raw - 4096) : raw; }

using MeterSimMaster = SimFixture;

TEST_F(MeterSimMaster, ReadsFiftyPlausibleRegistersMatchingTheTrace) {
    start_sim({"--freeze", "--slave", "3", "--baud", "115200"});
    ModbusPtr master = connect_master(3);
    ASSERT_TRUE(master);
    Regs regs = read_all(master.get());

    // Register 0 holds the slave address given with --slave.
    EXPECT_EQ(regs[0x00], 3);
    const int volt_decimals = (regs[0x02] >> 8) & 0x0F;
    const int current_decimals = regs[0x02] & 0x0F;
    EXPECT_EQ(volt_decimals, 2);
    EXPECT_EQ(current_decimals, 2);
    EXPECT_GE(regs[0x03], 4000);  // 40.00-60.00 V for the simulated pack
    EXPECT_LE(regs[0x03], 6000);
    EXPECT_GT(regs[0x04], 0);
    for (int reg : {0x05, 0x06}) {
        EXPECT_TRUE(regs[reg] <= 1250 || (regs[reg] > 4096 && regs[reg] <= 4096 + 400)) << "register " << reg;
        EXPECT_GE(temperature(regs[reg]), -400);
    }
    EXPECT_LE(regs[0x07], regs[0x09]);  // remaining charge within capacity
    // The percentage is in hundredths of charge over capacity, using integer division as in the
    // model.
    EXPECT_EQ(regs[0x0B], regs[0x07] * 10000 / regs[0x09]);
    EXPECT_EQ(regs[0x1B], 2);     // Modbus output mode
    EXPECT_EQ(regs[0x22], 1152);  // 115200 / 100
    EXPECT_EQ(regs[0x23] >> 8, 192);
    EXPECT_EQ(regs[0x2F], 2024);
    EXPECT_GE(regs[0x30], 101);  // month.day
    EXPECT_LE(regs[0x30], 1231);

    // A frozen meter read once leaves exactly one trace line: "reply", its number, its faults,
    // then the 50 values, which makes 53 words.
    std::vector<std::string> lines = trace_lines();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<std::string> words = split_words(lines[0]);
    ASSERT_EQ(words.size(), 53u);
    EXPECT_EQ(words[0], "reply");
    EXPECT_EQ(words[1], "1");
    EXPECT_EQ(words[2], "ok");
    for (int r = 0; r < 50; ++r) EXPECT_EQ(words[3 + r], std::to_string(regs[r])) << "register " << r;
}

TEST_F(MeterSimMaster, WrittenRegisterReadsBackAndIsTraced) {
    start_sim({"--freeze"});
    ModbusPtr master = connect_master(1);
    ASSERT_TRUE(master);
    ASSERT_EQ(modbus_write_register(master.get(), 0x25, 502), 1) << modbus_strerror(errno);
    EXPECT_EQ(read_all(master.get())[0x25], 502);

    std::vector<std::string> lines = trace_lines();
    ASSERT_GE(lines.size(), 1u);
    // The write trace gives the register in decimal: 0x25 is 37.
    EXPECT_EQ(lines[0], "write 37 502");
}

TEST_F(MeterSimMaster, NewAddressTakesEffectAfterTheWriteIsAnswered) {
    start_sim({"--freeze"});
    ModbusPtr old_address = connect_master(1, 300);
    ASSERT_TRUE(old_address);
    // libmodbus checks that the echo comes from address 1.
    ASSERT_EQ(modbus_write_register(old_address.get(), 0x00, 7), 1) << modbus_strerror(errno);

    Regs regs{};
    // The meter now answers only to address 7, so this read to address 1 gets no reply and times
    // out.
    EXPECT_EQ(modbus_read_registers(old_address.get(), 0, 50, regs.data()), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    old_address.reset();

    ModbusPtr new_address = connect_master(7);
    ASSERT_TRUE(new_address);
    EXPECT_EQ(read_all(new_address.get())[0x00], 7);
}

struct MotionCase {
    const char* name;
    bool freeze;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

class MeterSimMotion : public SimFixture, public testing::WithParamInterface<MotionCase> {};

TEST_P(MeterSimMotion, MeasuredValuesMoveOnlyWhenNotFrozen) {
    std::vector<std::string> options = {"--seed", "5"};
    if (GetParam().freeze) options.push_back("--freeze");
    start_sim(options);
    ModbusPtr master = connect_master(1);
    ASSERT_TRUE(master);
    Regs first = read_all(master.get());
    Regs later{};
    for (int i = 0; i < 5; ++i) later = read_all(master.get());

    // A simulated minute passes per reply: charge, energy and voltage move.
    const bool moved = first[0x07] != later[0x07] || first[0x08] != later[0x08] || first[0x03] != later[0x03];
    EXPECT_EQ(moved, !GetParam().freeze);
    EXPECT_EQ(first[0x09], later[0x09]);  // settings stay as they are
    EXPECT_EQ(first[0x26], later[0x26]);
}

INSTANTIATE_TEST_SUITE_P(Modes, MeterSimMotion,
                         testing::Values(MotionCase{"Running", false}, MotionCase{"Frozen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class MeterSimSeed : public SimFixture {
protected:
    // Replies 1-4 of a fresh meter started with the seed.
    std::vector<Regs> run(const std::string& seed) {
        start_sim({"--seed", seed});
        ModbusPtr master = connect_master(1);
        std::vector<Regs> replies;
        // A failed connection returns no replies, and the caller's size assertion reports that.
        if (!master) return replies;
        for (int i = 0; i < 4; ++i) replies.push_back(read_all(master.get()));
        master.reset();
        // Each run stops its meter and expects a clean exit, so the next run starts a fresh meter
        // with its own seed.
        EXPECT_EQ(stop_sim(sim, SIGTERM, 3000), 0);
        return replies;
    }
};

TEST_F(MeterSimSeed, SameSeedGivesTheSameRepliesAndAnotherSeedDoesNot) {
    std::vector<Regs> a = run("42");
    std::vector<Regs> b = run("42");
    std::vector<Regs> c = run("43");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(MeterSimMaster, RepliesWrittenWithGapsStillReachTheMasterWhole) {
    start_sim({"--freeze", "--gaps", "1"});
    ModbusPtr master = connect_master(1);
    ASSERT_TRUE(master);
    Regs regs = read_all(master.get());
    EXPECT_EQ(regs[0x2F], 2024);
    // The third word of the trace line names the faults of reply 1.
    EXPECT_EQ(split_words(trace_lines().at(0)).at(2), "gaps");
}

}  // namespace
