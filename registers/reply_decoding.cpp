#include "registers/reply_decoding.h"

#include "link/number_texts.h"

namespace {

// Registers with rules of their own.
enum : int {
    kFormat = 0x02,
    kVoltage = kVoltageRegister,
    kCurrent = kCurrentRegister,
    kTemperature = 0x05,
    kTemperature2 = 0x06,
    kOutOfRangeTime = 0x14,
    kBacklightCountdown = 0x15,
    kShunt = 0x18,
    kZeroCurrent = 0x19,
    kLineLoss = 0x1A,
    kTyreCircumference = kTyreCircumferenceRegister,
    kIpHigh = 0x23,
    kIpLow = 0x24,
    kIpPort = 0x25,
    kSerialYearMonth = 0x26,
    kSerialDayBatch = 0x27,
    kVersion = 0x31,
};

constexpr std::uint8_t kReadFunction = 0x03;
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr int kExceptionLength = 5;  // address, function | 0x80, code, checksum
// Temperatures at or above this raw value are negative: 4096 + magnitude.
constexpr int kNegativeTemperature = 4096;
// The forced-zero current is stored with an offset of 100: above it it is positive.
constexpr int kZeroCurrentOffset = 100;

// Big-endian 16-bit field at offset.
int Get2(std::span<const std::uint8_t> frame, int offset) {
    return frame[static_cast<size_t>(offset)] * 256 + frame[static_cast<size_t>(offset) + 1];
}

// Register a's high byte is at 3 + 2a: after address, function and byte count.
int RegisterAt(std::span<const std::uint8_t> frame, int a) { return Get2(frame, 3 + 2 * a); }

bool ChecksumMatches(std::span<const std::uint8_t> frame) {
    const size_t n = frame.size();
    const std::int32_t crc = ModbusCrc16(frame.first(n - 2));
    return crc == frame[n - 2] + 256 * frame[n - 1];  // sent low byte first
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The texts below are written into the row's own strings: a reply makes 50
// rows of them, and a temporary for each would double the copying.

// "0x04 0xD2": the register's two bytes as the window shows them.
void WriteBytesText(std::string& out, int raw) {
    const char text[] = {'0', 'x', kHexDigits[raw >> 12],       kHexDigits[(raw >> 8) & 15], ' ',
                         '0', 'x', kHexDigits[(raw >> 4) & 15], kHexDigits[raw & 15]};
    out.assign(text, sizeof text);
}

// "0x0003": the register's address.
void WriteAddressText(std::string& out, int a) {
    const char text[] = {'0', 'x', '0', '0', kHexDigits[a / 16], kHexDigits[a % 16]};
    out.assign(text, sizeof text);
}

// The raw value as five digits, zeros in front: 1234 -> "01234".
void WriteFiveDigits(std::string& out, int raw) {
    char text[5];
    for (int i = 4; i >= 0; --i, raw /= 10) text[i] = static_cast<char>('0' + raw % 10);
    out.assign(text, sizeof text);
}

// A unit that names a quantity; the map's "00" (0022H) and "0" (002DH) pad
// digits onto the shown text instead.
bool IsQuantityUnit(std::string_view unit) {
    return !unit.empty() && unit.find_first_not_of("0123456789") != std::string_view::npos;
}

// Rules whose text is several fields, not one number.
bool IsCompositeRule(int a) {
    switch (a) {
        case kOutOfRangeTime:
        case kBacklightCountdown:
        case kIpHigh:
        case kIpLow:
        case kIpPort:
        case kSerialYearMonth:
        case kSerialDayBatch:
            return true;
        default:
            return false;
    }
}

// The decimal places a map entry names: 0-4, or none for anything else.
std::optional<int> PlacesOf(std::string_view entry) {
    if (entry.size() == 1 && entry[0] >= '0' && entry[0] <= '4') return entry[0] - '0';
    return std::nullopt;
}

double PowerOfTen(int n) {
    double p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

void DecodeRow(std::span<const std::uint8_t> frame, int a, std::string_view places, const RegisterTables& tables,
               DecodedRow& row) {
    const int r = RegisterAt(frame, a);
    row.raw = static_cast<std::uint16_t>(r);
    WriteFiveDigits(row.title, r);

    std::string_view prefix;  // shown before the value
    bool negative = false;    // the sign the prefix gives the number
    int magnitude = r;        // the number the value text spells
    bool replaced = false;    // the value text is no longer the five-digit raw value
    std::string value;        // set by the rules that build their own text
    switch (a) {
        case kCurrent:
            if (frame[4 + 2 * kFormat] >= 16) {
                negative = true;
                prefix = "-";
            }
            break;
        case kTemperature:
        case kTemperature2:
            if (r < kNegativeTemperature) {
                prefix = "+";
            } else {
                magnitude = r - kNegativeTemperature;
                replaced = true;
                negative = true;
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
            if (r > kZeroCurrentOffset) {
                magnitude = r - kZeroCurrentOffset;
                replaced = true;
                prefix = "+";
            } else {
                negative = true;
                prefix = "-";
            }
            break;
        case kLineLoss:
            prefix = "1A+";
            break;
        case kIpHigh:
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

    const std::string_view unit = tables.units.at(static_cast<size_t>(a));
    const std::optional<int> decimals = PlacesOf(places);
    if (decimals) {
        const bool composite = IsCompositeRule(a);
        // The number as the value shows it, and as a reading carries it.
        std::string number;
        std::string plain;
        if (composite) {
            number = std::move(value);
        } else if (*decimals == 0) {
            plain = DecimalText(magnitude);
            // The raw value keeps its five digits where no rule replaced it.
            number = replaced ? plain : row.title;
        } else {
            number = FixedText(magnitude, *decimals);
            plain = number;
        }
        std::string& shown = row.value.emplace();
        shown.reserve(prefix.size() + number.size() + unit.size());
        shown += prefix;
        shown += number;
        shown += unit;
        if (!composite && IsQuantityUnit(unit)) {
            const double n = magnitude / PowerOfTen(*decimals);
            Reading& reading = row.reading.emplace();
            reading.number = negative ? -n : n;
            reading.numberText = negative ? "-" + plain : std::move(plain);
            reading.unit = unit;
        }
    }
    WriteBytesText(row.bytes, r);
    WriteAddressText(row.address, a);
    row.remark = tables.remarks.at(static_cast<size_t>(a));
}

}  // namespace

ReplyVerdict CheckReadReply(std::span<const std::uint8_t> frame, int slaveAddress) {
    if (frame.size() < static_cast<size_t>(kExceptionLength) || !ChecksumMatches(frame)) return ReplyVerdict::Damaged;
    if (frame.size() == static_cast<size_t>(kExceptionLength) && frame[1] == (kReadFunction | kExceptionBit)) {
        return frame[0] == slaveAddress ? ReplyVerdict::Exception : ReplyVerdict::ForeignAddress;
    }
    if (frame.size() != static_cast<size_t>(kReplyLength) || frame[1] != kReadFunction ||
        frame[2] != 2 * kRegisterCount) {
        return ReplyVerdict::WrongFunction;
    }
    return frame[0] == slaveAddress ? ReplyVerdict::Good : ReplyVerdict::ForeignAddress;
}

DecodedReply DecodeReply(std::span<const std::uint8_t> frame, const RegisterTables& tables) {
    DecodedReply reply;
    // The format register 0002H: its high byte sets the voltage's decimal
    // places (low half) and the tyre circumference's (high half); its low
    // byte the current's, 16 and up meaning negative.
    const int high = frame[3 + 2 * kFormat];
    const int low = frame[4 + 2 * kFormat];
    reply.voltageDecimals = DecimalText(high % 16);
    reply.currentDecimals = DecimalText(low >= 16 ? low - 16 : low);
#ifdef QAVN_FUZZ_BROKEN_DECODER  // fuzz self-check build only: a wrong decimal place the fuzz target must catch
    reply.currentDecimals = DecimalText(low >= 16 ? low - 15 : low);
#endif
    reply.tyreDecimals = DecimalText(high / 16);
    for (int a = 0; a < kRegisterCount; ++a) {
        std::string_view places;
        switch (a) {
            case kVoltage:
                places = reply.voltageDecimals;
                break;
            case kCurrent:
                places = reply.currentDecimals;
                break;
            case kTyreCircumference:
                places = reply.tyreDecimals;
                break;
            default:
                places = tables.decimals.at(static_cast<size_t>(a));
                break;
        }
        DecodeRow(frame, a, places, tables, reply.rows[static_cast<size_t>(a)]);
    }
    return reply;
}
