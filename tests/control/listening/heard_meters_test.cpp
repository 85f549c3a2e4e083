/*
 * Checks that registers heard on the line are kept per meter address in HeardMeters and decoded as
 * the read command decodes them. TakeHeardRead takes a read given as address, first register and
 * values, and merges it into that meter's stored registers. It returns the decoded reading with
 * bitsets of the registers shown and of those withheld. Registers whose decoding needs the format
 * register 0002H are withheld until that meter's own 0002H has been heard. They are then decoded
 * with that meter's format alone.
 */
#include "control/listening/heard_meters.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/replies.h"

namespace {

// Register 0x02 sets the decimal places used to decode the voltage and current registers of the
// same meter.
constexpr std::size_t kFormat = 0x02;
constexpr std::size_t kVoltage = kVoltageRegister;
constexpr std::size_t kCurrent = kCurrentRegister;

// A read from register 0 covering every register, given as address, first register and values.
HeardRead WholeRead(const Registers& registers, int address = 1) {
    return {address, 0, {registers.begin(), registers.end()}};
}

// A missing value reads as "none", so a comparison also holds when both sides have no value.
std::string ValueOf(const HeardReading& reading, std::size_t a) { return reading.reply.rows[a].value.value_or("none"); }

// What the read command shows for register a of a meter with these registers.
std::string ReadShows(const Registers& registers, std::size_t a) {
    // The reference builds a whole read reply from the registers and decodes it with the built-in
    // map.
    return DecodeReply(ReadReply(registers), BuiltInRegisterMap()).rows[a].value.value_or("none");
}

TEST(HeardMeters, AWholeReadIsDecodedAsTheReadCommandDecodesIt) {
    HeardMeters meters;
    const HeardReading reading = TakeHeardRead(meters, WholeRead(PackInUse()), BuiltInRegisterMap());
    const DecodedReply direct = DecodeReply(ReadReply(PackInUse()), BuiltInRegisterMap());
    // A whole read includes 0002H, so every register is shown and none is withheld.
    EXPECT_TRUE(reading.shown.all());
    EXPECT_TRUE(reading.withheld.none());
    for (std::size_t a = 0; a < direct.rows.size(); ++a) {
        EXPECT_EQ(reading.reply.rows[a].title, direct.rows[a].title) << a;
        EXPECT_EQ(reading.reply.rows[a].value, direct.rows[a].value) << a;
        EXPECT_EQ(reading.reply.rows[a].remark, direct.rows[a].remark) << a;
    }
}

TEST(HeardMeters, APartialReadShowsOnlyItsRegistersAndKeepsTheOthers) {
    HeardMeters meters;
    TakeHeardRead(meters, WholeRead(PackInUse()), BuiltInRegisterMap());
    // 0003H-0004H read again, decoded with the format heard in the whole read.
    const HeardReading reading = TakeHeardRead(meters, {1, 3, {5200, 300}}, BuiltInRegisterMap());
    std::bitset<kRegisterCount> expected;
    expected.set(kVoltage).set(kCurrent);
    EXPECT_EQ(reading.shown, expected);
    Registers now = PackInUse();
    now[kVoltage] = 5200;
    now[kCurrent] = 300;
    EXPECT_EQ(ValueOf(reading, kVoltage), ReadShows(now, kVoltage));
    EXPECT_EQ(ValueOf(reading, kCurrent), ReadShows(now, kCurrent));
    // The new 5200 must show differently from the pack's own voltage, or this read would prove
    // nothing.
    EXPECT_NE(ValueOf(reading, kVoltage), ReadShows(PackInUse(), kVoltage));
    // Registers the partial read did not cover keep what the whole read stored, while 0003H now
    // holds 5200.
    EXPECT_EQ(*meters[1].registers[0x07], PackInUse()[0x07]);
    EXPECT_EQ(*meters[1].registers[kVoltage], 5200);
}

TEST(HeardMeters, ValuesTheFormatRegisterSetsWaitForItsMetersFormat) {
    HeardMeters meters;
    // Registers 0003H-0007H of meter 2 before any 0002H of it was heard.
    const HeardReading before = TakeHeardRead(meters, {2, 3, {5123, 1520, 253, 248, 873}}, BuiltInRegisterMap());
    std::bitset<kRegisterCount> withheld;
    withheld.set(kVoltage).set(kCurrent);
    // Only 0003H and 0004H wait; 0005H and 0007H need no format and show at once.
    EXPECT_EQ(before.withheld, withheld);
    EXPECT_FALSE(before.shown.test(kVoltage) || before.shown.test(kCurrent));
    EXPECT_TRUE(before.shown.test(0x05) && before.shown.test(0x07));

    // Meter 1's format says nothing of meter 2's.
    TakeHeardRead(meters, {1, 2, {0x1202}}, BuiltInRegisterMap());
    // Meter 1's format 0x1202 does not release meter 2's voltage, so a one-register read of it
    // still withholds one.
    EXPECT_EQ(TakeHeardRead(meters, {2, 3, {5123}}, BuiltInRegisterMap()).withheld.count(), 1u);

    // Once meter 2's own 0002H is heard, it decodes them with it, not with meter 1's.
    TakeHeardRead(meters, {2, 2, {0x0301}}, BuiltInRegisterMap());
    const HeardReading after = TakeHeardRead(meters, {2, 3, {5123, 1520}}, BuiltInRegisterMap());
    EXPECT_TRUE(after.withheld.none());
    Registers meter2{};
    meter2[kFormat] = 0x0301;
    meter2[kVoltage] = 5123;
    meter2[kCurrent] = 1520;
    EXPECT_EQ(ValueOf(after, kVoltage), ReadShows(meter2, kVoltage));
    EXPECT_EQ(ValueOf(after, kCurrent), ReadShows(meter2, kCurrent));
    meter2[kFormat] = 0x1202;
    // Decoding with meter 1's 0x1202 gives a different voltage, so the test tells the two meters'
    // formats apart.
    EXPECT_NE(ValueOf(after, kVoltage), ReadShows(meter2, kVoltage));
}

}  // namespace
