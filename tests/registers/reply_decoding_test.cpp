/*
 * Tests the pure decoding of a read reply against a register map, with no window. DecodeReply
 * turns the frame's 50 registers into rows of title, value, bytes, address, raw value, a view of
 * the map's remark and an optional reading with number and unit. It also reports the places
 * register 2 sets for voltage, current and tyre. CheckReadReply classes a frame against the slave
 * address that was asked. DecodeReplyOver keeps one decode across calls and returns the set of
 * rows it remade; after each call the kept rows must equal a fresh DecodeReply, with views
 * pointing into the map just passed.
 */
#include "registers/reply_decoding.h"

#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <stdexcept>
#include <vector>

#include "link/number_texts.h"
#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

// The same worked rows as the frame test, now checked on DecodedRow fields; b7 and b8 form the
// high and low byte of register 2.
struct Worked {
    int a;
    std::uint16_t r;
    std::uint8_t b7, b8;  // format register 0002H
    const char* title;
    const char* value;  // nullptr: cell not written
    const char* bytes;
    const char* address;
};

// Each row fed as the bytes of a complete reply with all other registers zero.
const Worked kWorkedRows[] = {
    {0x00, 1, 0, 0, "00001", "00001", "0x00 0x01", "0x0000"},
    {0x01, 65535, 0, 0, "65535", "65535", "0xFF 0xFF", "0x0001"},
    {0x03, 1234, 18, 0, "01234", "12.34V", "0x04 0xD2", "0x0003"},
    {0x03, 1234, 5, 0, "01234", nullptr, "0x04 0xD2", "0x0003"},
    // The voltage's places are the whole low half of the high byte: 9 and 0x1A are no places at all.
    {0x03, 1234, 0x09, 0, "01234", nullptr, "0x04 0xD2", "0x0003"},
    {0x03, 1234, 0x1A, 0, "01234", nullptr, "0x04 0xD2", "0x0003"},
    {0x04, 150, 0, 18, "00150", "-1.50A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 1, "00150", "15.0A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 16, "00150", "-00150A", "0x00 0x96", "0x0004"},
    {0x04, 150, 0, 32, "00150", nullptr, "0x00 0x96", "0x0004"},
    {0x05, 250, 0, 0, "00250", "+25.0℃", "0x00 0xFA", "0x0005"},
    {0x05, 4095, 0, 0, "04095", "+409.5℃", "0x0F 0xFF", "0x0005"},
    {0x05, 4096, 0, 0, "04096", "-0.0℃", "0x10 0x00", "0x0005"},
    {0x05, 4121, 0, 0, "04121", "-2.5℃", "0x10 0x19", "0x0005"},
    {0x06, 4121, 0, 0, "04121", "-2.5℃", "0x10 0x19", "0x0006"},
    {0x0B, 5, 0, 0, "00005", "0.05%", "0x00 0x05", "0x000B"},
    {0x10, 500, 0, 0, "00500", "50.0℃", "0x01 0xF4", "0x0010"},
    {0x14, 125, 0, 0, "00125", "2分5秒", "0x00 0x7D", "0x0014"},
    {0x15, 59, 0, 0, "00059", "0分59秒", "0x00 0x3B", "0x0015"},
    {0x18, 500, 0, 0, "00500", "75mV50.0A", "0x01 0xF4", "0x0018"},
    {0x19, 101, 0, 0, "00101", "+0.01A", "0x00 0x65", "0x0019"},
    {0x19, 100, 0, 0, "00100", "-1.00A", "0x00 0x64", "0x0019"},
    {0x19, 30, 0, 0, "00030", "-0.30A", "0x00 0x1E", "0x0019"},
    {0x1A, 123, 0, 0, "00123", "1A+1.23mV", "0x00 0x7B", "0x001A"},
    {0x1E, 2000, 18, 0, "02000", "200.0", "0x07 0xD0", "0x001E"},
    {0x22, 96, 0, 0, "00096", "0009600", "0x00 0x60", "0x0022"},
    {0x23, 192 * 256 + 168, 0, 0, "49320", "192.168", "0xC0 0xA8", "0x0023"},
    {0x24, 1 * 256 + 100, 0, 0, "00356", ".1.100", "0x01 0x64", "0x0024"},
    {0x25, 8080, 0, 0, "08080", ":8080", "0x1F 0x90", "0x0025"},
    {0x26, 24 * 256 + 5, 0, 0, "06149", "2024年5月", "0x18 0x05", "0x0026"},
    {0x26, 9 * 256 + 7, 0, 0, "02311", "209年7月", "0x09 0x07", "0x0026"},
    {0x27, 15 * 256 + 3, 0, 0, "03843", "15日:3", "0x0F 0x03", "0x0027"},
    {0x2D, 12, 0, 0, "00012", "000120", "0x00 0x0C", "0x002D"},
    {0x30, 1225, 0, 0, "01225", "12.25", "0x04 0xC9", "0x0030"},
    {0x31, 100, 0, 0, "00100", "V1.00", "0x00 0x64", "0x0031"},
};

class WorkedRow : public ::testing::TestWithParam<Worked> {};

// Decodes the reply built from the given registers against the built-in map.
DecodedReply Decode(const Registers& registers) { return DecodeReply(ReadReply(registers), BuiltInRegisterMap()); }

}  // namespace

TEST_P(WorkedRow, ShowsTheRegisterDecoded) {
    const Worked& w = GetParam();
    Registers registers{};
    // For b7 = 0x1A and b8 = 0, register 2 is 0x1A00; its high byte's low half, 0xA = 10, gives no
    // voltage places.
    registers[2] = static_cast<std::uint16_t>(w.b7 << 8 | w.b8);
    registers[static_cast<size_t>(w.a)] = w.r;
    const DecodedReply reply = Decode(registers);
    const DecodedRow& row = reply.rows[static_cast<size_t>(w.a)];
    EXPECT_EQ(row.title, w.title);
    // A null expected value means the row must carry no value at all, not an empty one.
    EXPECT_EQ(row.value.has_value(), w.value != nullptr);
    EXPECT_EQ(row.value.value_or(""), w.value ? w.value : "");
    EXPECT_EQ(row.bytes, w.bytes);
    EXPECT_EQ(row.address, w.address);
    // raw keeps the register exactly as received, whatever the value text shows.
    EXPECT_EQ(row.raw, w.r);
    EXPECT_EQ(row.remark, BuiltInRegisterMap().at(static_cast<size_t>(w.a)).remark);
}

INSTANTIATE_TEST_SUITE_P(Decoding, WorkedRow, ::testing::ValuesIn(kWorkedRows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(DecodeReply, OneFormatByteSetsVoltageAndTyreDecimals) {
    Registers registers{};
    // 18 is 0x12: the tyre places come from the high half of the high byte and the voltage places
    // from its low half. The current gets 0 from the zero low byte.
    registers[2] = 18 << 8;  // high byte 0x12: tyre 1 place, voltage 2 places
    registers[3] = 1234;
    registers[30] = 2000;
    const DecodedReply reply = Decode(registers);
    EXPECT_EQ(reply.rows[3].value, "12.34V");
    EXPECT_EQ(reply.rows[30].value, "200.0");
    EXPECT_EQ(reply.voltageDecimals, 2);
    EXPECT_EQ(reply.tyreDecimals, 1);
    EXPECT_EQ(reply.currentDecimals, 0);
}

TEST(DecodeReply, EveryRowHasItsAddressInOrder) {
    // Every register holds 1000 plus its address except the format register. Each row's address
    // and five-digit title must follow in address order.
    Registers registers{};
    for (size_t a = 0; a < 50; ++a) registers[a] = static_cast<std::uint16_t>(1000 + a);
    registers[2] = 0;
    const DecodedReply reply = Decode(registers);
    for (size_t a = 0; a < 50; ++a) {
        EXPECT_EQ(reply.rows[a].address, (a < 16 ? "0x000" : "0x00") + HexText(a));
        if (a != 2) {
            EXPECT_EQ(reply.rows[a].title, "0" + DecimalText(static_cast<long long>(1000 + a)));
        }
    }
}

// One reading case: register a is set to r and register 2 to format. numberText, number and unit
// are the expected reading, and number and unit go unused when numberText is null.
struct RowQuantity {
    int a;
    std::uint16_t r;
    std::uint16_t format;    // register 0002H
    const char* numberText;  // nullptr: the row carries no number
    double number;
    const char* unit;
};

// For the current at 0004H, bit 0x10 of the low byte sets the sign and its low half sets the
// places. At 0005H, 4096 marks a negative, so 4121 reads -2.5. At 0019H, 100 or less reads as
// negative, so 30 gives -0.30, while 101 gives 0.01.
const RowQuantity kRowQuantities[] = {
    {0x03, 5181, 0x0200, "51.81", 51.81, "V"},
    {0x04, 3533, 0x0012, "-35.33", -35.33, "A"},  // low byte 18: negative, 2 places
    {0x04, 3533, 0x0002, "35.33", 35.33, "A"},
    {0x04, 150, 0x0010, "-150", -150, "A"},  // 16: negative, no places
    {0x04, 150, 0x0020, nullptr, 0, ""},     // 32: places out of range, nothing shown
    {0x05, 304, 0, "30.4", 30.4, "℃"},
    {0x05, 4121, 0, "-2.5", -2.5, "℃"},
    {0x07, 873, 0, "87.3", 87.3, "Ah"},
    {0x08, 1260, 0, "1260", 1260, "Wh"},
    {0x0B, 8730, 0, "87.30", 87.3, "%"},
    {0x18, 500, 0, "50.0", 50.0, "A"},  // "75mV50.0A": the shunt's rated current
    {0x19, 30, 0, "-0.30", -0.3, "A"},
    {0x19, 101, 0, "0.01", 0.01, "A"},
    {0x1A, 123, 0, "1.23", 1.23, "mV"},
    {0x1F, 254, 0, "25.4", 25.4, "km/h"},
    {0x00, 1, 0, nullptr, 0, ""},      // no unit: an address, not a quantity
    {0x14, 125, 0, nullptr, 0, ""},    // "2分5秒": several fields
    {0x22, 96, 0, nullptr, 0, ""},     // "0009600": the unit only pads digits
    {0x23, 49320, 0, nullptr, 0, ""},  // "192.168"
    {0x31, 100, 0, nullptr, 0, ""},    // "V1.00": a version
};

class RowReading : public ::testing::TestWithParam<RowQuantity> {};

TEST_P(RowReading, SaysWhichNumberAndUnitTheRowCarries) {
    const RowQuantity& q = GetParam();
    Registers registers{};
    registers[2] = q.format;
    registers[static_cast<size_t>(q.a)] = q.r;
    const DecodedReply reply = Decode(registers);
    const DecodedRow& row = reply.rows[static_cast<size_t>(q.a)];
    if (!q.numberText) {
        // gtest streams the message only on failure, so the number text is read only when a
        // reading turned up unexpectedly.
        EXPECT_FALSE(row.reading.has_value()) << row.reading->numberText;
        return;
    }
    ASSERT_TRUE(row.reading.has_value());
    EXPECT_EQ(row.reading->numberText, q.numberText);
    // EXPECT_DOUBLE_EQ allows for 87.3 and 51.81 not being exact in binary.
    EXPECT_DOUBLE_EQ(row.reading->number, q.number);
    EXPECT_EQ(row.reading->unit, q.unit);
}

INSTANTIATE_TEST_SUITE_P(Decoding, RowReading, ::testing::ValuesIn(kRowQuantities),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

namespace {

// A frame, the slave address asked for, and the verdict expected; name labels the test case.
struct VerdictCase {
    const char* name;
    Bytes frame;
    int askedAddress;
    ReplyVerdict verdict;
};

std::vector<VerdictCase> VerdictCases() {
    Bytes damaged = ReadReply(PackInUse());
    // Flipping one bit of a data byte leaves the checksum stale, so the frame is Damaged.
    damaged[50] ^= 0x01;
    Bytes wrongCount = ReadReply(PackInUse());
    // The byte count of a 50-register reply is 100; here it becomes 98.
    wrongCount[2] = 98;
    Bytes wrongFunction = ReadReply(PackInUse());
    wrongFunction[1] = 0x04;
    // The tampered frames drop their last two bytes, the old checksum, and WithChecksum appends a
    // fresh one, so only the changed field is wrong. A wrong byte count is then reported as
    // WrongFunction. An exception frame from another slave counts as ForeignAddress, so the
    // address is judged before the exception bit. Two bytes are too short to hold a checksum and
    // count as Damaged.
    return {
        {"Good", ReadReply(PackInUse(), 7), 7, ReplyVerdict::Good},
        {"ForeignAddress", ReadReply(PackInUse(), 2), 1, ReplyVerdict::ForeignAddress},
        {"Damaged", damaged, 1, ReplyVerdict::Damaged},
        {"WrongCount", WithChecksum(Bytes(wrongCount.begin(), wrongCount.end() - 2)), 1, ReplyVerdict::WrongFunction},
        {"WrongFunction", WithChecksum(Bytes(wrongFunction.begin(), wrongFunction.end() - 2)), 1,
         ReplyVerdict::WrongFunction},
        {"Exception",
         WithChecksum({0x01,    // address
                       0x83,    // function 3 with the exception bit
                       0x02}),  // exception code: illegal data address
         1, ReplyVerdict::Exception},
        {"ExceptionFromAnother", WithChecksum({0x05, 0x83, 0x02}), 1, ReplyVerdict::ForeignAddress},
        {"TooShort", {0x01, 0x03}, 1, ReplyVerdict::Damaged},
    };
}

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

}  // namespace

TEST_P(Verdict, TellsWhatTheFrameIs) {
    EXPECT_EQ(CheckReadReply(GetParam().frame, GetParam().askedAddress), GetParam().verdict);
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(CheckReadReply, Verdict, ::testing::ValuesIn(VerdictCases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Every text and view of a row, for comparing a kept decode with a fresh one.
void ExpectSameRows(const DecodedReply& kept, const DecodedReply& fresh) {
    for (size_t a = 0; a < kept.rows.size(); ++a) {
        const DecodedRow& k = kept.rows[a];
        const DecodedRow& f = fresh.rows[a];
        EXPECT_EQ(k.raw, f.raw) << a;
        EXPECT_EQ(k.title, f.title) << a;
        EXPECT_EQ(k.value, f.value) << a;
        EXPECT_EQ(k.bytes, f.bytes) << a;
        EXPECT_EQ(k.address, f.address) << a;
        // Views into the map the fresh decode used, not into one that has gone.
        EXPECT_EQ(k.remark.data(), f.remark.data()) << a;
        EXPECT_EQ(k.remark, f.remark) << a;
        ASSERT_EQ(k.reading.has_value(), f.reading.has_value()) << a;
        if (!k.reading) continue;
        EXPECT_EQ(k.reading->numberText, f.reading->numberText) << a;
        EXPECT_EQ(k.reading->number, f.reading->number) << a;
        // The unit must also be a view into the current map, compared by address.
        EXPECT_EQ(k.reading->unit.data(), f.reading->unit.data()) << a;
    }
    EXPECT_EQ(kept.voltageDecimals, fresh.voltageDecimals);
    EXPECT_EQ(kept.currentDecimals, fresh.currentDecimals);
    EXPECT_EQ(kept.tyreDecimals, fresh.tyreDecimals);
}

// Builds a row set from addresses, to compare with what DecodeReplyOver says it remade.
std::bitset<kRegisterCount> Rows(std::initializer_list<int> rows) {
    std::bitset<kRegisterCount> set;
    for (int a : rows) set.set(static_cast<size_t>(a));
    return set;
}

// One reply after another over the same kept decode, each step changing the
// reply or the map as a running program may.
struct KeptStep {
    const char* what;
    std::function<void(Registers&, RegisterMap&)> change;
    std::bitset<kRegisterCount> remade;
};

std::vector<KeptStep> KeptSteps() {
    // Steps run in order over one registers array, one map and one KeptReply, so each change stays
    // in force for the steps that follow. The first two steps set up the kept decode that the rest
    // are measured against.
    const std::bitset<kRegisterCount> all = std::bitset<kRegisterCount>().set();
    return {
        {"FirstReplyMakesEveryRow", [](Registers&, RegisterMap&) {}, all},
        {"TheSameReplyAgainMakesNone", [](Registers&, RegisterMap&) {}, {}},
        {"AMovedRegisterRemakesItsRowOnly", [](Registers& r, RegisterMap&) { r[0x07] += 1; }, Rows({0x07})},
        {"ANegativeTemperatureToo", [](Registers& r, RegisterMap&) { r[0x05] = 4121; }, Rows({0x05})},
        // The current's sign and the three rows' places come from it.
        {"AnotherFormatRemakesEveryRow", [](Registers& r, RegisterMap&) { r[0x02] = 0x0111; }, all},
        {"AUnitEditedInPlace", [](Registers&, RegisterMap& m) { m.at(0x07).unit = "mAh"; }, Rows({0x07})},
        {"ARemarkEditedInPlace", [](Registers&, RegisterMap& m) { m.at(0x09).remark += "!"; }, Rows({0x09})},
        {"MapDecimalsChanged", [](Registers&, RegisterMap& m) { m.at(0x0B).decimals = 1; }, Rows({0x0B})},
        {"DecimalsOutOfRangeShowNoValue", [](Registers&, RegisterMap& m) { m.at(0x0B).decimals = 7; }, Rows({0x0B})},
        // Equal texts in other strings: the kept views would point into the old ones.
        {"AMapLoadedAnewRemakesEveryRow", [](Registers&, RegisterMap& m) { m = RegisterMap(m); }, all},
    };
}

}  // namespace

TEST(DecodeReplyOver, KeepsWhatDecodeReplyGivesAndRemakesOnlyTheRowsWhoseSourceChanged) {
    Registers registers = PackInUse();
    RegisterMap map = BuiltInRegisterMap();
    KeptReply kept;
    for (const KeptStep& step : KeptSteps()) {
        SCOPED_TRACE(step.what);
        step.change(registers, map);
        const Bytes frame = ReadReply(registers);
        // Each step must report exactly its expected rows as remade. The kept reply must then
        // match a fresh DecodeReply field by field, views included.
        EXPECT_EQ(DecodeReplyOver(kept, frame, map), step.remade);
        ExpectSameRows(kept.reply, DecodeReply(frame, map));
    }
}

TEST(DecodeReplyOver, AShortMapIsAnIndexErrorThatLeavesTheRowsMadeConsistent) {
    Registers registers = PackInUse();
    RegisterMap map = BuiltInRegisterMap();
    KeptReply kept;
    DecodeReplyOver(kept, ReadReply(registers), map);
    // A map of the first 20 rows only.
    RegisterMap shortMap(map.begin(), map.begin() + 20);
    // Changing register 2 forces every row to be remade, so the walk reaches row 20, past the end
    // of the short map, and throws.
    registers[0x02] = 0x0111;
    EXPECT_THROW(DecodeReplyOver(kept, ReadReply(registers), shortMap), std::out_of_range);
    const Bytes frame = ReadReply(registers);
    // The same frame over the full map must bring the kept reply back to what a fresh decode
    // gives, remaking any row left pointing into shortMap.
    DecodeReplyOver(kept, frame, map);
    ExpectSameRows(kept.reply, DecodeReply(frame, map));
}
