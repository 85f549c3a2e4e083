#include "registers/reply_decoding.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "link/number_texts.h"
#include "registers/register_address.h"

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

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A row's texts are put together on the stack and each of its strings made
// once from them: a reply makes 50 rows, and building strings piece by piece
// (or default-made strings assigned afterwards) doubles the decoder's time.

// A text of at most kCapacity bytes, which the value's pieces never exceed:
// a prefix of at most 4 bytes and a number of at most 14 (the serial number's
// "20255年255月"), and the room PutFixedText asks for (21 + 4 places). The
// unit comes from the editable map and may be any length: it joins them
// where room is left, and is added to the string itself where not.
class ShortText {
public:
    static constexpr size_t kCapacity = 32;

    void Add(std::string_view text) {
        for (char c : text) chars_[size_++] = c;
    }
    void Add(char c) { chars_[size_++] = c; }
    // Another's text: a short one as a copy of a fixed length, which is a
    // few moves where a copy of the text's own length is a call to memcpy.
    void Add(const ShortText& other) {
        if (other.size_ > kShort || Room() < kShort) {
            Add(other.View());
            return;
        }
        std::copy_n(other.chars_, kShort, chars_ + size_);
        size_ += other.size_;
    }
    void AddFixed(int m, int places) { size_ = static_cast<size_t>(PutFixedText(chars_ + size_, m, places) - chars_); }
    void AddDecimal(int value) {
        size_ = static_cast<size_t>(std::to_chars(chars_ + size_, chars_ + kCapacity, value).ptr - chars_);
    }
    std::string_view View() const { return {chars_, size_}; }
    size_t Room() const { return kCapacity - size_; }

    // The text as a string, made where the string is initialised from it (a
    // moved short string is copied all the same): a fixed length copied,
    // then cut to size, which a string short enough to hold in itself does
    // with no call.
    class Made {
    public:
        explicit Made(const ShortText& text) : text_(text) {}
        operator std::string() const {
            std::string made(text_.chars_, kShort);
            if (text_.size_ <= kShort) {
                made.resize(text_.size_);
            } else {
                made.assign(text_.chars_, text_.size_);
            }
            return made;
        }

    private:
        const ShortText& text_;
    };
    Made Text() const { return Made(*this); }

private:
    static constexpr size_t kShort = 15;  // what a std::string holds without the heap
    char chars_[kCapacity]{};             // all set, so that a fixed length may be read
    size_t size_ = 0;
};

// "0x04 0xD2": the register's two bytes as the window shows them.
std::string BytesText(int raw) {
    const char text[] = {'0', 'x', kHexDigits[raw >> 12],       kHexDigits[(raw >> 8) & 15], ' ',
                         '0', 'x', kHexDigits[(raw >> 4) & 15], kHexDigits[raw & 15]};
    return {text, sizeof text};
}

// The raw value as five digits, zeros in front: 1234 -> "01234".
std::array<char, 5> FiveDigits(int raw) {
    std::array<char, 5> digits{};
    int unit = 10000;
    for (char& d : digits) {
        d = static_cast<char>('0' + raw / unit % 10);
        unit /= 10;
    }
    return digits;
}

// Every row's "0x0003", made once: each reply names all 50 rows, and a text
// of a known length is copied without a call.
const std::array<std::array<char, 6>, kRegisterCount>& RowAddressTexts() {
    static const auto texts = [] {
        std::array<std::array<char, 6>, kRegisterCount> made{};
        for (size_t a = 0; a < made.size(); ++a) {
            const std::string hex = RegisterAddressHex(static_cast<int>(a));
            std::copy_n(hex.begin(), made[a].size(), made[a].begin());
        }
        return made;
    }();
    return texts;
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

// A value is shown only with 0-4 decimal places: with none, or any other number, its cell stays empty.
bool ShowsValue(std::optional<int> places) { return places && *places >= 0 && *places <= 4; }

double PowerOfTen(int n) {
    double p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

DecodedRow DecodeRow(std::span<const std::uint8_t> frame, int a, std::optional<int> places, const RegisterRow& mapRow) {
    const int r = RegisterAt(frame, a);
    const std::array<char, 5> title = FiveDigits(r);

    std::string_view prefix;  // shown before the value
    bool negative = false;    // the sign the prefix gives the number
    int magnitude = r;        // the number the value text spells
    bool replaced = false;    // the value text is no longer the five-digit raw value
    ShortText composite;      // set by the rules whose text is several fields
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
            composite.AddDecimal(r / 60);
            composite.Add("分");
            composite.AddDecimal(r % 60);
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
            composite.AddDecimal(r / 256);
            composite.Add('.');
            composite.AddDecimal(r % 256);
            break;
        case kIpLow:
            composite.Add('.');
            composite.AddDecimal(r / 256);
            composite.Add('.');
            composite.AddDecimal(r % 256);
            break;
        case kIpPort:
            composite.Add(':');
            composite.AddDecimal(r);
            break;
        case kSerialYearMonth:
            composite.Add("20");
            composite.AddDecimal(r / 256);
            composite.Add("年");
            composite.AddDecimal(r % 256);
            composite.Add("月");
            break;
        case kSerialDayBatch:
            composite.AddDecimal(r / 256);
            composite.Add("日:");
            composite.AddDecimal(r % 256);
            break;
        case kVersion:
            prefix = "V";
            break;
        default:
            break;
    }

    const std::array<char, 6>& address = RowAddressTexts()[static_cast<size_t>(a)];
    // Made in the place it is returned to, and its value and reading in it:
    // moving a short string costs a copy of it all the same.
    DecodedRow row{static_cast<std::uint16_t>(r),
                   std::string(title.data(), title.size()),
                   std::nullopt,
                   BytesText(r),
                   std::string(address.data(), address.size()),
                   mapRow.remark,
                   std::nullopt};
    const std::string_view unit = mapRow.unit;
    if (ShowsValue(places)) {
        const int decimals = *places;
        const bool isComposite = IsCompositeRule(a);
        // The number as the value shows it (after the prefix), and as a
        // reading carries it (after a minus sign).
        ShortText shown;
        shown.Add(prefix);
        ShortText plain;
        if (isComposite) {
            shown.Add(composite);
        } else if (decimals == 0) {
            plain.AddDecimal(magnitude);
            // The raw value keeps its five digits where no rule replaced it.
            if (replaced) {
                shown.Add(plain);
            } else {
                shown.Add(std::string_view(title.data(), title.size()));
            }
        } else {
            plain.AddFixed(magnitude, decimals);
            shown.Add(plain);
        }
        if (shown.Room() >= unit.size()) {
            shown.Add(unit);
            row.value.emplace(shown.Text());
        } else {
            row.value.emplace(shown.View()) += unit;
        }
        if (!isComposite && IsQuantityUnit(unit)) {
            const double n = magnitude / PowerOfTen(decimals);
            ShortText number;
            if (negative) number.Add('-');
            number.Add(plain);
            row.reading.emplace(Reading{negative ? -n : n, number.Text(), unit});
        }
    }
    return row;
}

// The rows made in place, one from each register.
template <size_t... A>
std::array<DecodedRow, kRegisterCount> DecodeRows(std::span<const std::uint8_t> frame, const RegisterMap& map,
                                                  const std::array<std::optional<int>, kRegisterCount>& places,
                                                  std::index_sequence<A...>) {
    return {DecodeRow(frame, static_cast<int>(A), places[A], map.at(A))...};
}

// The decimal places that the format register 0002H sets: its high byte
// the voltage's (low half) and the tyre circumference's (high half); its low
// byte the current's, 16 and up meaning negative.
struct ReplyFormat {
    int voltageDecimals = 0, currentDecimals = 0, tyreDecimals = 0;
};

ReplyFormat FormatOf(std::span<const std::uint8_t> frame) {
    const int high = frame[3 + 2 * kFormat];
    const int low = frame[4 + 2 * kFormat];
    int currentDecimals = low >= 16 ? low - 16 : low;
#ifdef QAVN_FUZZ_BROKEN_DECODER  // fuzz self-check build only: a wrong decimal place the fuzz target must catch
    currentDecimals = low >= 16 ? low - 15 : low;
#endif
    return {high % 16, currentDecimals, high / 16};
}

// The places a row is shown with: the reply's format for the three registers
// it sets, the map's entry for the others.
std::optional<int> PlacesFor(int a, const ReplyFormat& format, const RegisterRow& entry) {
    switch (a) {
        case kVoltage:
            return format.voltageDecimals;
        case kCurrent:
            return format.currentDecimals;
        case kTyreCircumference:
            return format.tyreDecimals;
        default:
            return entry.decimals;
    }
}

// A kept row's views are into this very entry, not one that was there before.
bool RefersTo(const DecodedRow& row, const RegisterRow& entry) {
    return row.remark.data() == entry.remark.data() && (!row.reading || row.reading->unit.data() == entry.unit.data());
}

}  // namespace

ReplyVerdict CheckReadReply(std::span<const std::uint8_t> frame, int slaveAddress) {
    if (frame.size() < kExceptionReplyLength || !ChecksumHolds(frame)) return ReplyVerdict::Damaged;
    return CheckChecksummedReadReply(frame, slaveAddress);
}

ReplyVerdict CheckChecksummedReadReply(std::span<const std::uint8_t> frame, int slaveAddress) {
    if (IsExceptionReply(frame, kReadFunction)) {
        return frame[0] == slaveAddress ? ReplyVerdict::Exception : ReplyVerdict::ForeignAddress;
    }
    if (frame.size() != static_cast<size_t>(kReplyLength) || frame[1] != kReadFunction ||
        frame[2] != 2 * kRegisterCount) {
        return ReplyVerdict::WrongFunction;
    }
    return frame[0] == slaveAddress ? ReplyVerdict::Good : ReplyVerdict::ForeignAddress;
}

DecodedReply DecodeReply(std::span<const std::uint8_t> frame, const RegisterMap& map) {
    const ReplyFormat format = FormatOf(frame);
    std::array<std::optional<int>, kRegisterCount> places;
    for (size_t a = 0; a < places.size(); ++a) places[a] = PlacesFor(static_cast<int>(a), format, map.at(a));
    return {DecodeRows(frame, map, places, std::make_index_sequence<kRegisterCount>{}), format.voltageDecimals,
            format.currentDecimals, format.tyreDecimals};
}

std::bitset<kRegisterCount> DecodeReplyOver(KeptReply& kept, std::span<const std::uint8_t> frame,
                                            const RegisterMap& map) {
    const ReplyFormat format = FormatOf(frame);
    const auto formatRegister = static_cast<std::uint16_t>(RegisterAt(frame, kFormat));
    std::bitset<kRegisterCount> remade;
    for (size_t a = 0; a < kRegisterCount; ++a) {
        const RegisterRow& entry = map.at(a);
        DecodedRow& row = kept.reply.rows[a];
        const int at = static_cast<int>(a);
        // The entry's texts are compared, not only its place: an edit of the
        // map may leave a string where it was with other contents.
        if (kept.formats[a] == formatRegister && row.raw == RegisterAt(frame, at) && kept.entries[a] == entry &&
            RefersTo(row, entry)) {
            continue;
        }
        row = DecodeRow(frame, at, PlacesFor(at, format, entry), entry);
        kept.formats[a] = formatRegister;
        kept.entries[a] = entry;
        remade.set(a);
    }
    kept.reply.voltageDecimals = format.voltageDecimals;
    kept.reply.currentDecimals = format.currentDecimals;
    kept.reply.tyreDecimals = format.tyreDecimals;
    return remade;
}

void KeepReplyDecimals(RegisterMap& map, const DecodedReply& reply) {
    map.at(kVoltage).decimals = reply.voltageDecimals;
    map.at(kCurrent).decimals = reply.currentDecimals;
    map.at(kTyreCircumference).decimals = reply.tyreDecimals;
}
