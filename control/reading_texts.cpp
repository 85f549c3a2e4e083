/*
 * Renders a decoded reply for the console in three forms: a TSV of every register, an aligned
 * table, and a one-line JSON object of the selected registers. It also builds a before-and-after
 * line for a written register. Alignment measures text in terminal columns by decoding UTF-8 code
 * points and counting East Asian wide ones as two. Cells gives the five texts in the order of the
 * column titles, for both the TSV and the table.
 */
#include "control/reading_texts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "control/json_text.h"
#include "link/number_texts.h"

namespace {

// Room for a whole JSON reading at once (about 9 kB with the built-in map).
constexpr size_t kJsonReadingSize = 12288;

// The code point that starts at text[i], and how many bytes it takes.
char32_t CodePointAt(std::string_view text, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte alone and is clamped to the bytes left, so a sequence
    // cut off at the end never reads past the text.
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - i);
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

// East Asian wide and fullwidth ranges (Hangul, CJK, fullwidth forms).
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::array<std::string_view, 5> Cells(const DecodedRow& row) {
    // A row without a decoded value shows an empty cell.
    return {row.title, row.value ? std::string_view(*row.value) : std::string_view(), row.bytes, row.address,
            row.remark};
}

}  // namespace

int DisplayWidth(std::string_view utf8) {
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        // Example: "0003H 当前电压值" takes six narrow columns and five wide characters, 16 columns in
        // all.
        width += IsWide(CodePointAt(utf8, i, length)) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string TsvText(const ColumnTitles& titles, const DecodedReply& reply) {
    std::string text;
    auto addLine = [&text](const std::array<std::string_view, 5>& fields) {
        for (size_t c = 0; c < fields.size(); ++c) {
            if (c > 0) text += '\t';
            text += fields[c];
        }
        text += '\n';
    };
    addLine(titles);
    // Unlike the table and the JSON, the TSV holds every row, and texts are copied as they stand,
    // with no escaping of tabs or line feeds.
    for (const DecodedRow& row : reply.rows) addLine(Cells(row));
    return text;
}

std::string TableText(const ColumnTitles& titles, const DecodedReply& reply, const std::bitset<kRegisterCount>& rows) {
    std::vector<std::array<std::string_view, 5>> lines{titles};
    for (std::size_t a = 0; a < reply.rows.size(); ++a) {
        if (rows.test(a)) lines.push_back(Cells(reply.rows[a]));
    }
    std::array<int, 5> widths{};
    for (const auto& line : lines) {
        // Widths include the title line, so a column is never narrower than its heading.
        for (size_t c = 0; c < widths.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));
    }
    constexpr int kGap = 2;
    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (size_t c = 0; c < widths.size(); ++c) {
            out += line[c];
            // The last column is not padded: trailing blanks would only wrap narrow terminals.
            if (c + 1 < widths.size()) {
                // Padding is counted in columns, not bytes: in a column 16 wide, a cell of width
                // 10 gets 6 plus 2 blanks.
                const int padding = widths[c] - DisplayWidth(line[c]) + kGap;
                out.append(static_cast<size_t>(padding), ' ');
            }
        }
        text += out + "\n";
    }
    return text;
}

std::string JsonText(const LocalTime& time, const DecodedReply& reply, const std::bitset<kRegisterCount>& rows) {
    // Appended in place: a watch writes one of these per reading.
    std::string text;
    text.reserve(kJsonReadingSize);
    text += "{\"time\":";
    AppendJsonString(text, IsoTimeText(time));
    text += ",\"registers\":[";
    bool first = true;
    for (int a = 0; a < kRegisterCount; ++a) {
        if (!rows.test(static_cast<size_t>(a))) continue;
        const DecodedRow& row = reply.rows[static_cast<size_t>(a)];
        // std::exchange returns the old flag and clears it, so a comma goes before every object
        // but the first.
        if (!std::exchange(first, false)) text += ',';
        text += "{\"address\":";
        AppendJsonString(text, RegisterAddressName(a));
        text += ",\"raw\":";
        text += DecimalText(row.raw);
        text += ",\"title\":";
        AppendJsonString(text, row.title);
        text += ",\"value\":";
        if (row.value) {
            AppendJsonString(text, *row.value);
        } else {
            text += "null";
        }
        text += ",\"bytes\":";
        AppendJsonString(text, row.bytes);
        text += ",\"addressText\":";
        AppendJsonString(text, row.address);
        text += ",\"remark\":";
        AppendJsonString(text, row.remark);
        if (row.reading) {
            text += ",\"number\":";
            // The number is written bare, as a JSON number. The number and unit keys appear only
            // for rows that carry a reading.
            text += row.reading->numberText;
            text += ",\"unit\":";
            AppendJsonString(text, row.reading->unit);
        }
        text += '}';
    }
    text += "]}\n";
    return text;
}

std::string WrittenText(int registerAddress, const DecodedReply& before, const DecodedReply& after) {
    const auto a = static_cast<size_t>(registerAddress);
    // Shows a register's decoded value, or its title where it has no value.
    auto shown = [a](const DecodedReply& reply) { return reply.rows[a].value.value_or(reply.rows[a].title); };
    // The register's name is taken from the reply read after the write.
    return RegisterAddressName(registerAddress) + " " + RegisterName(after.rows[a].remark) + ": " + shown(before) +
           " -> " + shown(after) + "\n";
}
