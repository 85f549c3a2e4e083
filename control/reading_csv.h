#pragma once
// A decoded reading as a line of CSV, for the logger and the recorder: one
// column for the time, then one per register in address order. A register
// whose row carries a number holds the number alone, so that a spreadsheet
// charts the column as it stands; the others hold the window's decoded text.
// UTF-8 (files start with kUtf8ByteOrderMark), RFC 4180 quoting, CRLF.
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "registers/register_address.h"
#include "registers/reply_decoding.h"

// The local wall-clock time of a reading and its offset from UTC.
struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;
};

// "2026-12-13T22:14:50.123+01:00"
std::string IsoTimeText(const LocalTime& time);
// The time IsoTimeText wrote at the start of `text`; `used` is set to its
// length. None when `text` does not start with one.
std::optional<LocalTime> LocalTimeOfText(std::string_view text, size_t& used);
// Seconds since 1970-01-01T00:00:00Z of a local time.
double UtcSecondsOf(const LocalTime& time);

// Spreadsheets on Windows take a file for UTF-8 only when it starts with it.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The register's name from its remark: "地址:0003H 当前电压值，小数位受…" gives
// "当前电压值"; the lead and the details after a comma or a blank go.
std::string RegisterName(std::string_view remark);

// The header line: "时间", then "0003H 当前电压值 (V)" for a register that
// carries a number, "0000H 本设备地址ID号" for one that does not.
std::string CsvHeader(const RegisterMap& map);
// Every register of a reading; a reading heard on a line that another master drives has only some.
inline constexpr std::bitset<kRegisterCount> kEveryRegister{(1ULL << kRegisterCount) - 1};
// One reading's line, matching CsvHeader(map) for the map it was decoded with; the registers not in `rows` are
// left empty.
std::string CsvLine(const LocalTime& time, const DecodedReply& reply,
                    const std::bitset<kRegisterCount>& rows = kEveryRegister);

// What a new or empty output starts with: the byte order mark, then
// `header`; nothing for a format without a header. As much of an existing
// file's start as StartOfOutput needs to see.
std::string NewOutputStart(std::string_view header);

// How to go on with an output file that already holds `existing` (its
// start: at least as long as NewOutputStart(header)).
enum class OutputStart {
    WriteHeader,  // new or empty: the header first
    Append,       // its header is ours: only readings
    Refuse,       // it holds something else: leave it alone
};
OutputStart StartOfOutput(std::string_view existing, std::string_view header);
// The same for a format without a header, whose output starts with its first
// reading: `lead`, the reading's time, then `afterTime`. A new or empty file
// is WriteHeader: it gets the readings alone.
OutputStart StartOfReadings(std::string_view existing, std::string_view lead, std::string_view afterTime);
