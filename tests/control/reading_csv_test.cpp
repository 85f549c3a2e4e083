/*
 * Checks the text forms a decoded reading takes in a CSV recording: ISO time stamps with their
 * offset, register names cut from their remarks, the header and one line per reply, and whether an
 * existing file may be appended to. CsvFields reads each written line back, so assertions look at
 * single fields rather than raw text. Columns are addressed as 1 + register address because column
 * 0 holds the time. The round-trip tests pair IsoTimeText with LocalTimeOfText, and NewOutputStart
 * with StartOfOutput, so a change to one side must keep the other reading it back.
 */
#include "control/reading_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registers/register_map.h"
#include "tests/support/decoded_replies.h"
#include "tests/support/replies.h"

namespace {

// Fields of one CSV line as RFC 4180 reads them, quotes taken off.
std::vector<std::string> CsvFields(std::string line) {
    // Every line under test must end in CRLF, and those two bytes are cut before the fields are
    // split.
    EXPECT_TRUE(line.ends_with("\r\n"));
    line.resize(line.size() - 2);
    // Starts with one empty field, so an empty line gives one empty field and each unquoted comma
    // opens the next.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes, a doubled quote stands for one literal quote and both bytes are consumed;
        // for example, the quoted text "a""b" yields a"b.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            // Any other quote opens or closes quoting and is not kept, so a comma between quotes
            // stays inside the field.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

TEST(IsoTimeText, WritesMillisecondsAndTheOffset) {
    struct Case {
        LocalTime time;
        const char* text;
    };
    // Each time is year, month, day, hour, minute, second, milliseconds, then the UTC offset in
    // minutes: 60 prints +01:00, -210 prints -03:30 and 345 prints +05:45, while 7 ms is padded to
    // .007.
    for (const Case& c : {
             Case{{2026, 12, 13, 22, 14, 50, 123, 60}, "2026-12-13T22:14:50.123+01:00"},
             Case{{2026, 1, 2, 3, 4, 5, 7, 0}, "2026-01-02T03:04:05.007+00:00"},
             Case{{2025, 7, 31, 23, 59, 59, 999, -210}, "2025-07-31T23:59:59.999-03:30"},
             Case{{2025, 3, 1, 0, 0, 0, 0, 345}, "2025-03-01T00:00:00.000+05:45"},
         }) {
        EXPECT_EQ(IsoTimeText(c.time), c.text);
    }
}

TEST(RegisterName, KeepsTheNameAloneFromTheRemark) {
    struct Case {
        const char* remark;
        const char* name;
    };
    // The name is the text after the address lead, up to the first space or full-width comma, with
    // a trailing space dropped. A remark without the lead gives its first word, and an empty
    // remark gives an empty name.
    for (const Case& c : {
             Case{"地址:0003H 当前电压值，小数位受地址0002H高位控制", "当前电压值"},
             Case{"地址:0009H 电池预设标称容量 1位小数", "电池预设标称容量"},
             Case{"地址:001EH 轮胎周长(校准速度) ", "轮胎周长(校准速度)"},
             Case{"地址:0031H 版本", "版本"},
             Case{"a remark without the lead", "a"},
             Case{"", ""},
         }) {
        EXPECT_EQ(RegisterName(c.remark), c.name) << c.remark;
    }
}

TEST(CsvHeader, NamesTheTimeThenEachRegisterByAddressWithTheUnitOfNumbers) {
    const RegisterMap& map = BuiltInRegisterMap();
    const std::string header = CsvHeader(map);
    const std::vector<std::string> fields = CsvFields(header);
    // 51 columns: the time, plus one for each of the 50 registers 0000H to 0031H.
    ASSERT_EQ(fields.size(), 51u);
    EXPECT_EQ(fields[0], "时间");
    EXPECT_EQ(fields[1 + 0x00], "0000H 本设备地址ID号");
    // A register title is its address, the name from RegisterName and, where the register holds a
    // number, its unit in parentheses.
    EXPECT_EQ(fields[1 + 0x03], "0003H 当前电压值 (V)");
    EXPECT_EQ(fields[1 + 0x04], "0004H 当前电流值 (A)");
    EXPECT_EQ(fields[1 + 0x05], "0005H 当前温度值 (℃)");
    EXPECT_EQ(fields[1 + 0x09], "0009H 电池预设标称容量 (Ah)");
    // Composite texts (minutes and seconds) carry no single number, so no unit.
    EXPECT_EQ(fields[1 + 0x14], "0014H 允许电压电流温度超出设定范围的时间");
    // A digit "unit" pads the text and names no quantity.
    EXPECT_EQ(fields[1 + 0x22], "0022H 波特率");
    // The comma in the name is quoted, not a column of its own.
    EXPECT_EQ(fields[1 + 0x2E], "002EH ROM_Ah_Addr,ROM_Ah_Next");
    // The raw header must hold the title inside quotes, not merely parse back to it.
    EXPECT_NE(header.find("\"002EH ROM_Ah_Addr,ROM_Ah_Next\""), std::string::npos);
}

TEST(CsvLine, HoldsNumbersAloneAndTheWindowsTextElsewhere) {
    const RegisterMap& map = BuiltInRegisterMap();
    Registers registers = PackInUse();
    registers[0x02] = 0x1212;     // current discharging: negative, 2 places
    registers[0x05] = 4096 + 53;  // -5.3 ℃
    registers[0x14] = 125;        // 2 minutes 5 seconds
    // The registers take the same ReadReply and DecodeReply path a live reply takes, so the line
    // is built from a genuine decoded reply.
    const DecodedReply reply = DecodeReply(ReadReply(registers), map);
    const std::vector<std::string> fields = CsvFields(CsvLine({2026, 12, 13, 22, 14, 50, 123, 60}, reply));

    // A line has as many fields as the header, whatever the values.
    ASSERT_EQ(fields.size(), CsvFields(CsvHeader(map)).size());
    EXPECT_EQ(fields[0], "2026-12-13T22:14:50.123+01:00");
    // 0003H holds 5123, and two decimal places give 51.23; the number column carries no unit.
    EXPECT_EQ(fields[1 + 0x03], "51.23");   // the window shows 51.23V
    EXPECT_EQ(fields[1 + 0x04], "-15.20");  // discharging: the window shows -15.20A
    EXPECT_EQ(fields[1 + 0x05], "-5.3");
    EXPECT_EQ(fields[1 + 0x06], "24.8");  // the window shows +24.8℃
    // 125 seconds becomes the window's composite text, because it carries no single number.
    EXPECT_EQ(fields[1 + 0x14], "2分5秒");
    // A column without a number keeps the register's zero-padded decimal text, here the device
    // address 1.
    EXPECT_EQ(fields[1 + 0x00], "00001");
}

TEST(CsvLine, LeavesANumberColumnEmptyWhenTheReplysDecimalPlacesAreOutOfRange) {
    const RegisterMap& map = BuiltInRegisterMap();
    Registers registers = PackInUse();
    registers[0x02] = 0x0712;  // voltage with 7 decimal places: the window shows no value
    // {} gives a default LocalTime; only register columns are checked here.
    const std::vector<std::string> fields = CsvFields(CsvLine({}, DecodeReply(ReadReply(registers), map)));
    // Without a value, the number column is empty rather than holding the raw digits, while the
    // current still decodes.
    EXPECT_EQ(fields[1 + 0x03], "");
    EXPECT_EQ(fields[1 + 0x04], "-15.20");
}

TEST(StartOfOutput, WritesTheHeaderOnlyIntoAnEmptyFileAndAppendsOnlyToItsOwn) {
    const std::string header = "时间,0000H a\r\n";
    const std::string bom(kUtf8ByteOrderMark);
    struct Case {
        std::string existing;
        std::string header;
        OutputStart start;
    };
    // An empty header stands for a format without one, so anything is appended to, even an empty
    // file. Otherwise an empty file gets the header, a file beginning with exactly the header
    // (with or without the byte order mark) is appended to, and anything else is refused.
    for (const Case& c : {
             Case{"", header, OutputStart::WriteHeader},
             Case{bom + header, header, OutputStart::Append},
             Case{bom + header + "2026-…,1\r\n", header, OutputStart::Append},
             Case{header + "2026-…,1\r\n", header, OutputStart::Append},  // saved again without the mark
             Case{bom + "时间,0000H b\r\n", header, OutputStart::Refuse},
             Case{bom + "时间,0000H a", header, OutputStart::Refuse},  // a header cut off is not ours
             Case{"notes\n", header, OutputStart::Refuse},
             Case{"{\"time\":1}\n", "", OutputStart::Append},
             Case{"", "", OutputStart::Append},
         }) {
        EXPECT_EQ(StartOfOutput(c.existing, c.header), c.start) << c.existing;
    }
}

TEST(NewOutputStart, IsTheMarkThenTheHeaderAndAllOfItIsNeededToKnowTheFileAgain) {
    const std::string header = CsvHeader(BuiltInRegisterMap());
    const std::string start = NewOutputStart(header);
    EXPECT_EQ(start, std::string(kUtf8ByteOrderMark) + header);
    EXPECT_EQ(StartOfOutput(start, header), OutputStart::Append);
    // Reading less of a file than this would refuse the program's own file.
    EXPECT_EQ(StartOfOutput(start.substr(0, start.size() - 1), header), OutputStart::Refuse);
    // An empty header needs no start, not even the mark.
    EXPECT_EQ(NewOutputStart(""), "");
}

TEST(CsvHeader, DoublesAQuoteInsideAQuotedTitle) {
    // A register map whose remark for 0000H holds quotes, as an edited map may.
    RegisterMap map = BuiltInRegisterMap();
    map.at(0).remark = "地址:0000H 名称\"甲\"";
    const std::string header = CsvHeader(map);
    // The title is quoted and each inner quote doubled, so the field sits whole between its
    // commas.
    EXPECT_NE(header.find(",\"0000H 名称\"\"甲\"\"\","), std::string::npos) << header;
    EXPECT_EQ(CsvFields(header)[1], "0000H 名称\"甲\"");
}

TEST(LocalTimeOfText, ReadsBackWhatIsoTimeTextWroteAndNothingElse) {
    for (const LocalTime& time :
         {LocalTime{2026, 12, 13, 22, 14, 50, 123, 60}, LocalTime{2025, 7, 31, 23, 59, 59, 999, -210},
          LocalTime{2026, 1, 2, 3, 4, 5, 7, 0}}) {
        size_t used = 0;
        const std::string text = IsoTimeText(time) + ",51.23";
        const std::optional<LocalTime> back = LocalTimeOfText(text, used);
        ASSERT_TRUE(back) << text;
        // Compared through IsoTimeText, so every field, milliseconds and offset included, must
        // come back.
        EXPECT_EQ(IsoTimeText(*back), IsoTimeText(time));
        // used receives the bytes the time took: the whole text minus the 6 bytes of ",51.23".
        EXPECT_EQ(used, text.size() - 6);
    }
    size_t used = 0;
    // Refused inputs: empty text, a date alone, a space in place of T, month 13, a Z in place of a
    // numeric offset, and a CSV header line.
    for (const char* text : {"", "2026-12-13", "2026-12-13 22:14:50.123+01:00", "2026-13-13T22:14:50.123+01:00",
                             "2026-12-13T22:14:50.123Z", "时间,0000H"}) {
        EXPECT_FALSE(LocalTimeOfText(text, used)) << text;
    }
}

TEST(UtcSecondsOf, CountsFromTheEpochInUtcWhateverTheOffset) {
    EXPECT_EQ(UtcSecondsOf({1970, 1, 1, 0, 0, 0, 0, 0}), 0);
    // 951868800 s is 2000-03-01 00:00 UTC, and the 500 ms add half a second, so the result is in
    // fractional seconds.
    EXPECT_EQ(UtcSecondsOf({2000, 3, 1, 0, 0, 0, 500, 0}), 951868800.5);  // after a leap day
    // The same moment written in two zones.
    EXPECT_EQ(UtcSecondsOf({2026, 12, 13, 23, 14, 50, 0, 60}), UtcSecondsOf({2026, 12, 13, 22, 14, 50, 0, 0}));
    // 00:30 on the first of January at +01:00 is one hour after 23:30 the day before, across the
    // change of year.
    EXPECT_EQ(UtcSecondsOf({2027, 1, 1, 0, 30, 0, 0, 60}) - UtcSecondsOf({2026, 12, 31, 23, 30, 0, 0, 60}), 3600);
}

TEST(StartOfReadings, AppendsOnlyToAFileThatStartsWithAReadingOfTheSameFormat) {
    const std::string lead = "{\"time\":\"";
    const std::string after = "\",\"registers\":[";
    const std::string time = "2026-12-13T22:14:50.123+01:00";
    struct Case {
        std::string existing;
        OutputStart start;
    };
    // A file is appended to only if it begins with lead, then a time LocalTimeOfText reads, then
    // after. An empty file asks for its first reading. A number or a word in place of the time,
    // another key after the time, or a CSV header are all refused.
    for (const Case& c : {
             Case{"", OutputStart::WriteHeader}, Case{lead + time + after + "{…}]}\n", OutputStart::Append},
             Case{"{\"time\":1}\n", OutputStart::Refuse}, Case{lead + "yesterday" + after, OutputStart::Refuse},
             Case{lead + time + "\",\"other\":1}", OutputStart::Refuse},
             Case{std::string(kUtf8ByteOrderMark) + "时间,0003H\r\n", OutputStart::Refuse},  // our own CSV
         }) {
        EXPECT_EQ(StartOfReadings(c.existing, lead, after), c.start) << c.existing;
    }
}

}  // namespace
