#include "control/reading_csv.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "link/number_texts.h"

namespace {

// RFC 4180: a field with a comma, a quote or a line break goes in quotes,
// its quotes doubled.
std::string CsvField(std::string_view text) {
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
DecodedReply ZeroReply(const RegisterTables& tables) {
    std::array<std::uint8_t, kReplyLength> frame{};
    return DecodeReply(frame, tables);
}

}  // namespace

std::string IsoTimeText(const LocalTime& t) {
    std::string text = DecimalText(t.year) + "-" + TwoDigitText(t.month) + "-" + TwoDigitText(t.day) + "T" +
                       TwoDigitText(t.hour) + ":" + TwoDigitText(t.minute) + ":" + TwoDigitText(t.second) + ".";
    const std::string ms = DecimalText(t.millisecond);
    text += std::string(3 - ms.size(), '0') + ms;
    const int offset = std::abs(t.utcOffsetMinutes);
    text += t.utcOffsetMinutes < 0 ? "-" : "+";
    text += TwoDigitText(offset / 60) + ":" + TwoDigitText(offset % 60);
    return text;
}

std::string RegisterAddressName(int address) {
    const std::string hex = HexText(static_cast<unsigned long long>(address));
    return std::string(4 - std::min<size_t>(4, hex.size()), '0') + hex + "H";
}

std::string RegisterName(std::string_view remark) {
    constexpr std::string_view kLead = "地址:";
    if (remark.starts_with(kLead)) {
        remark.remove_prefix(kLead.size());
        const size_t blank = remark.find(' ');
        remark.remove_prefix(blank == std::string_view::npos ? remark.size() : blank + 1);
    }
    size_t end = remark.size();
    for (std::string_view stop : {std::string_view(" "), std::string_view("，")}) {
        end = std::min(end, remark.find(stop));
    }
    return std::string(remark.substr(0, end));
}

std::string CsvHeader(const RegisterTables& tables) {
    const DecodedReply reply = ZeroReply(tables);
    std::string line = "时间";
    for (int a = 0; a < kRegisterCount; ++a) {
        const DecodedRow& row = reply.rows[static_cast<size_t>(a)];
        std::string title = RegisterAddressName(a) + " " + RegisterName(row.remark);
        if (row.reading) title += " (" + std::string(row.reading->unit) + ")";
        line += ',';
        line += CsvField(title);
    }
    return line + "\r\n";
}

std::string CsvLine(const LocalTime& time, const DecodedReply& reply) {
    std::string line = IsoTimeText(time);
    for (const DecodedRow& row : reply.rows) {
        line += ",";
        line += row.reading ? row.reading->numberText : CsvField(row.value.value_or(""));
    }
    return line + "\r\n";
}

OutputStart StartOfOutput(std::string_view existing, std::string_view header) {
    if (header.empty()) return OutputStart::Append;
    if (existing.empty()) return OutputStart::WriteHeader;
    if (existing.starts_with(kUtf8ByteOrderMark)) existing.remove_prefix(kUtf8ByteOrderMark.size());
    return existing.starts_with(header) ? OutputStart::Append : OutputStart::Refuse;
}
