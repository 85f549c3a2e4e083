/*
 * Turns a reply held in the window's receive buffer into the register list's rows. The buffer
 * holds the reply's bytes as comma-separated decimal texts. DecodeFrame splits the buffer into
 * pieces, and IsReadReply checks the function code, byte count and CRC. FormatRegisterRow then
 * builds each of the 50 rows from that register's two pieces. The voltage, current and
 * tyre-circumference rows first rewrite their link.decimalsTable entries from the format register,
 * and those entries are then read for the row's value text.
 */
#include "registers/frame_decoding.h"

#include <array>

#include "app/control_names.h"
#include "app/window.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "link/response_framing.h"
#include "registers/register_map.h"

namespace {

// Registers with rules of their own.
enum : int {
    kVoltage = 0x03,
    kCurrent = 0x04,
    kTemperature = 0x05,
    kTemperature2 = 0x06,
    kOutOfRangeTime = 0x14,
    kBacklightCountdown = 0x15,
    kShunt = 0x18,
    kZeroCurrent = 0x19,
    kLineLoss = 0x1A,
    kTyreCircumference = 0x1E,
    kIpHigh = 0x23,
    kIpLow = 0x24,
    kIpPort = 0x25,
    kSerialYearMonth = 0x26,
    kSerialDayBatch = 0x27,
    kVersion = 0x31,
};

// Temperatures at or above this raw value are negative: 4096 + magnitude.
constexpr long long kNegativeTemperature = 4096;

// at() throws std::out_of_range for an index past the last piece; register 49 reads pieces 101 and
// 102.
long long Piece(const std::vector<std::string_view>& pieces, int index) {
    return NumberOfText(pieces.at(static_cast<size_t>(index)));
}

// "0x" and the byte's hexadecimal digits, a "0" put in front of a single one.
void AppendByteText(std::string& text, long long byte) {
    const std::string hex = HexText(static_cast<unsigned long long>(byte));
    text += hex.size() == 1 ? "0x0" : "0x";
    text += hex;
}

// Empty pieces are kept: "1,,2" gives "1", "", "2", and an empty buffer gives one empty piece. The
// views point into buffer, which must outlive the vector.
std::vector<std::string_view> SplitPieces(std::string_view buffer) {
    std::vector<std::string_view> pieces;
    pieces.reserve(kReplyLength);
    for (;;) {
        const size_t comma = buffer.find(',');
        pieces.push_back(buffer.substr(0, comma));
        if (comma == std::string_view::npos) return pieces;
        buffer.remove_prefix(comma + 1);
    }
}

}  // namespace

RegisterRow FormatRegisterRow(LinkState& link, const std::vector<std::string_view>& pieces, int a) {
    std::string prefix;
    // Register a's high byte follows the address, function and byte-count pieces; pieces 4 and 210
    // (0x04, 0xD2) give r = 1234 and the title "01234".
    const long long hi = Piece(pieces, 3 + 2 * a);
    const long long lo = Piece(pieces, 4 + 2 * a);
    const long long r = hi * 256 + lo;
    std::string value = DecimalText(r);
    if (value.size() < 5) value.insert(0, 5 - value.size(), '0');
    RegisterRow row;
    row.title = value;

    // The format register 0002H: b7 its high byte, b8 (below) its low byte.
    const auto b7 = [&] { return Piece(pieces, 7); };
    // A reference: the places written for 0003H, 0004H and 001EH stay in the link state and are
    // read back below for this same row.
    auto& decimals = link.decimalsTable;
    switch (a) {
        case kVoltage:
            // With b7 = 0x32 (50), the voltage gets 50 % 16 = 2 places and the tyre circumference
            // 50 / 16 = 3.
            decimals.at(kVoltage) = DecimalText(b7() % 16);
            break;
        case kCurrent:
            // Piece 8 is 0002H's low byte: 16 and above means negative, with the rest as places,
            // so 18 gives "-" and 2 places.
            if (const long long b8 = Piece(pieces, 8); b8 >= 16) {
                decimals.at(kCurrent) = DecimalText(b8 - 16);
                prefix = "-";
            } else {
                decimals.at(kCurrent) = DecimalText(b8);
            }
            break;
        case kTemperature:
        case kTemperature2:
            // Raw 4196 is at or above 4096, so the value becomes "100" after "-"; raw 250 keeps
            // its five-digit text after "+".
            if (r < kNegativeTemperature) {
                prefix = "+";
            } else {
                value = DecimalText(r - kNegativeTemperature);
                prefix = "-";
            }
            break;
        case kOutOfRangeTime:
        case kBacklightCountdown:
            value = DecimalText(r / 60) + "分" + DecimalText(r % 60);
            break;
        case kShunt:
            prefix = "75mV";
            break;
        case kZeroCurrent:
            // Stored with an offset of 100: above it the forced zero is positive.
            if (r >= 101) {
                value = DecimalText(r - 100);
                prefix = "+";
            } else {
                prefix = "-";
            }
            break;
        case kLineLoss:
            prefix = "1A+";
            break;
        case kTyreCircumference:
            decimals.at(kTyreCircumference) = DecimalText(b7() / 16);
            break;
        case kIpHigh:
            // r = 49320 (0xC0A8) gives "192.168"; 0024H's text starts with a dot to follow it.
            value = DecimalText(r / 256) + "." + DecimalText(r % 256);
            break;
        case kIpLow:
            value = "." + DecimalText(r / 256) + "." + DecimalText(r % 256);
            break;
        case kIpPort:
            value = ":" + DecimalText(r);
            break;
        case kSerialYearMonth:
            value = "20" + DecimalText(r / 256) + "年" + DecimalText(r % 256) + "月";
            break;
        case kSerialDayBatch:
            value = DecimalText(r / 256) + "日:" + DecimalText(r % 256);
            break;
        case kVersion:
            prefix = "V";
            break;
        default:
            break;
    }

    // The places entry chooses the value's form. "0" shows the text as it stands, and "1" to "4"
    // reformat it through NumberOfText and FixedText. Any other entry leaves row.value empty, so
    // DecodeFrame skips column 1.
    const std::string& places = decimals.at(static_cast<size_t>(a));
    const std::string& unit = link.unitTable.at(static_cast<size_t>(a));
    if (places == "0") {
        prefix += value;
        prefix += unit;
        row.value = std::move(prefix);
    } else if (places == "1" || places == "2" || places == "3" || places == "4") {
        prefix += FixedText(NumberOfText(value), places[0] - '0');
        prefix += unit;
        row.value = std::move(prefix);
    }
    AppendByteText(row.bytes, hi);
    row.bytes += ' ';
    AppendByteText(row.bytes, lo);
    // Pads the hexadecimal digits to four: a = 5 gives "0x0005", while two-digit addresses get
    // "0x00" in front.
    row.address = a < 16 ? "0x000" : "0x00";
    row.address += HexText(static_cast<unsigned long long>(a));
    row.remark = link.remarkTable.at(static_cast<size_t>(a));
    return row;
}

bool IsReadReply(const std::vector<std::string_view>& pieces) {
    // Fewer pieces than kReplyLength fail before any is read; pieces beyond it are ignored.
    if (pieces.size() < static_cast<size_t>(kReplyLength)) return false;
    std::array<std::uint8_t, kReplyLength> reply{};
    for (int k = 0; k < kReplyLength; ++k) reply[static_cast<size_t>(k)] = static_cast<std::uint8_t>(Piece(pieces, k));
    // The CRC covers all but the two trailing checksum bytes, which are read low byte first; the
    // address byte is not compared with anything.
    const std::int32_t crc = ModbusCrc16(std::span(reply).first<kReplyLength - 2>());
    const std::int32_t sent = reply[kReplyLength - 2] + 256 * reply[kReplyLength - 1];  // low byte first
    return reply[1] == 3 && reply[2] == 2 * kRegisterCount && crc == sent;
}

void DecodeFrame(Host& host) {
    LinkState& link = host.link;
    Window& window = host.window;
    const std::string buffer = window.Content(control::kReceiveBuffer);
    const std::vector<std::string_view> pieces = SplitPieces(buffer);
    if (pieces.size() >= static_cast<size_t>(kReplyLength)) {
        if (IsReadReply(pieces)) {
            for (int a = 0; a < kRegisterCount; ++a) {
                // Deleting, then inserting at index a, replaces row a in place and keeps the list
                // in address order.
                window.DeleteRow(control::kRegisterList, a);
                const RegisterRow row = FormatRegisterRow(link, pieces, a);
                window.InsertRow(control::kRegisterList, a, row.title);
                if (row.value) window.SetCellText(control::kRegisterList, a, 1, *row.value);
                window.SetCellText(control::kRegisterList, a, 2, row.bytes);
                window.SetCellText(control::kRegisterList, a, 3, row.address);
                window.SetCellText(control::kRegisterList, a, 4, row.remark);
            }
        } else {
            // Damaged on the line or not an answer to our read: showing it would pass it off as a reading.
            link.rejectedReplies += 1;
        }
    }
    // Runs after short or rejected buffers too, so those are emptied as well.
    link.frameReady = 0;
    window.SetContent(control::kReceiveBuffer, "");
}
