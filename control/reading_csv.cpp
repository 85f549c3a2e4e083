/*
 * Writes and checks the CSV output of decoded readings: an ISO 8601 time column, then one column
 * per register. The header is built from a zero reply, so units appear exactly where numbers will.
 * LocalTimeOfText reads back what IsoTimeText writes, which lets StartOfReadings recognise an
 * existing headerless file by its first reading. StartOfOutput compares an existing file's start
 * with the header to decide whether to append, write the header or refuse. UtcSecondsOf turns the
 * same local time into Unix seconds.
 */
#include "control/reading_csv.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "link/number_texts.h"

namespace {

// RFC 4180: a field with a comma, a quote or a line break goes in quotes,
// its quotes doubled.
std::string CsvField(std::string_view text) {
    // A text without comma, quote, CR or LF is returned unchanged, with no surrounding quotes.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

// A reply whose registers are all zero: its format register gives every
// scaled register valid decimal places, so each row carries a number exactly
// when a real reply's row would.
DecodedReply ZeroReply(const RegisterMap& map) {
    std::array<std::uint8_t, kReplyLength> frame{};
    return DecodeReply(frame, map);
}

}  // namespace

std::string IsoTimeText(const LocalTime& t) {
    std::string text = DecimalText(t.year) + "-" + TwoDigitText(t.month) + "-" + TwoDigitText(t.day) + "T" +
                       TwoDigitText(t.hour) + ":" + TwoDigitText(t.minute) + ":" + TwoDigitText(t.second) + ".";
    const std::string ms = DecimalText(t.millisecond);
    // Milliseconds are padded to three digits, so 5 gives ".005".
    text += std::string(3 - ms.size(), '0') + ms;
    const int offset = std::abs(t.utcOffsetMinutes);
    text += t.utcOffsetMinutes < 0 ? "-" : "+";
    // The offset is written from its magnitude with the sign in front, so -90 minutes gives
    // "-01:30".
    text += TwoDigitText(offset / 60) + ":" + TwoDigitText(offset % 60);
    return text;
}

std::optional<LocalTime> LocalTimeOfText(std::string_view text, size_t& used) {
    // "YYYY-MM-DDThh:mm:ss.mmm+hh:mm": digits where the pattern has 9, the rest as written.
    constexpr std::string_view kPattern = "9999-99-99T99:99:99.999+99:99";
    if (text.size() < kPattern.size()) return std::nullopt;
    for (size_t i = 0; i < kPattern.size(); ++i) {
        const char c = text[i];
        const char p = kPattern[i];
        // '9' takes any digit and '+' takes either sign; every other pattern character must match
        // itself. So a text with a blank instead of the "T" is refused.
        const bool fits = p == '9' ? c >= '0' && c <= '9' : p == '+' ? c == '+' || c == '-' : c == p;
        if (!fits) return std::nullopt;
    }
    const auto number = [&](size_t from, size_t length) {
        int n = 0;
        for (size_t i = from; i < from + length; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    LocalTime t{number(0, 4),  number(5, 2),  number(8, 2),  number(11, 2),
                number(14, 2), number(17, 2), number(20, 3), number(24, 2) * 60 + number(27, 2)};
    if (text[23] == '-') t.utcOffsetMinutes = -t.utcOffsetMinutes;
    // Only coarse ranges are checked: day 31 passes in any month, and second 60 is allowed. `used`
    // is left unchanged when this returns none.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60) {
        return std::nullopt;
    }
    used = kPattern.size();
    return t;
}

double UtcSecondsOf(const LocalTime& t) {
    // Days from the civil date (proleptic Gregorian), after H. Hinnant's algorithm.
    const int y = t.year - (t.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Months are counted from March, so a leap day falls at the end of the counted year. For
    // 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306, doe 135080, and so days 0.
    const int doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    const long long secondsOfDay = 3600LL * t.hour + 60LL * t.minute + t.second;
    // Subtracting the offset turns local time into UTC, so 22:14 at +01:00 becomes 21:14 UTC.
    const long long seconds = days * 86400 + secondsOfDay - 60LL * t.utcOffsetMinutes;
    return static_cast<double>(seconds) + t.millisecond / 1000.0;
}

std::string RegisterName(std::string_view remark) {
    constexpr std::string_view kLead = "地址:";
    if (remark.starts_with(kLead)) {
        remark.remove_prefix(kLead.size());
        const size_t blank = remark.find(' ');
        // When the lead is present but no blank follows it, the whole remark is dropped and the
        // name is empty.
        remark.remove_prefix(blank == std::string_view::npos ? remark.size() : blank + 1);
    }
    size_t end = remark.size();
    for (std::string_view stop : {std::string_view(" "), std::string_view("，")}) {
        // Whichever stop comes first, blank or fullwidth comma, ends the name. A remark with
        // neither is kept whole.
        end = std::min(end, remark.find(stop));
    }
    return std::string(remark.substr(0, end));
}

std::string CsvHeader(const RegisterMap& map) {
    const DecodedReply reply = ZeroReply(map);
    std::string line = "时间";
    for (int a = 0; a < kRegisterCount; ++a) {
        const DecodedRow& row = reply.rows[static_cast<size_t>(a)];
        std::string title = RegisterAddressName(a) + " " + RegisterName(row.remark);
        // The unit is known only through the zero reply's decoded reading, which is why the header
        // goes through DecodeReply.
        if (row.reading) title += " (" + std::string(row.reading->unit) + ")";
        line += ',';
        line += CsvField(title);
    }
    return line + "\r\n";
}

std::string CsvLine(const LocalTime& time, const DecodedReply& reply, const std::bitset<kRegisterCount>& rows) {
    std::string line = IsoTimeText(time);
    for (std::size_t a = 0; a < reply.rows.size(); ++a) {
        const DecodedRow& row = reply.rows[a];
        line += ",";
        // The comma is written before the test, so a register not in `rows` still takes its
        // column, left empty, and later columns stay under their headers.
        if (!rows.test(a)) continue;
        // A number goes bare so a spreadsheet reads it as a number. Decoded text is quoted as
        // needed, and a row with neither gets an empty field.
        line += row.reading ? row.reading->numberText : CsvField(row.value.value_or(""));
    }
    return line + "\r\n";
}

std::string NewOutputStart(std::string_view header) {
    if (header.empty()) return {};
    return std::string(kUtf8ByteOrderMark) + std::string(header);
}

OutputStart StartOfOutput(std::string_view existing, std::string_view header) {
    // A format without a header never refuses: anything already in the file is appended to.
    if (header.empty()) return OutputStart::Append;
    if (existing.empty()) return OutputStart::WriteHeader;
    // The byte order mark is optional in an existing file, so a file saved without it still
    // matches the header.
    if (existing.starts_with(kUtf8ByteOrderMark)) existing.remove_prefix(kUtf8ByteOrderMark.size());
    return existing.starts_with(header) ? OutputStart::Append : OutputStart::Refuse;
}

OutputStart StartOfReadings(std::string_view existing, std::string_view lead, std::string_view afterTime) {
    if (existing.empty()) return OutputStart::WriteHeader;
    if (!existing.starts_with(lead)) return OutputStart::Refuse;
    existing.remove_prefix(lead.size());
    size_t used = 0;
    if (!LocalTimeOfText(existing, used)) return OutputStart::Refuse;
    // The file counts as ours only when a valid time is followed directly by `afterTime`; the lead
    // and a time alone are not enough.
    return existing.substr(used).starts_with(afterTime) ? OutputStart::Append : OutputStart::Refuse;
}
