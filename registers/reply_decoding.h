#pragma once
// The meter's answer to the read request, from its bytes: whether it is one,
// and the 50 rows of texts it shows. No window, no state: the same bytes and
// register map always give the same rows.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/request_frames.h"
#include "registers/register_map.h"

// What a complete frame received after a read request is.
enum class ReplyVerdict {
    Good,            // checksum, function 3, byte count 100 and the address asked
    Damaged,         // the checksum does not match
    WrongFunction,   // checksummed, but not function 3 with 100 bytes of registers
    ForeignAddress,  // checksummed answer from another slave address
    Exception,       // checksummed Modbus exception reply (function code with bit 7 set)
    Unasked,         // a reply that came with no read request out (the caller knows, not the bytes)
};

// Checks a frame of kReplyLength bytes (or a 5-byte exception reply) against
// the read request sent to slaveAddress.
ReplyVerdict CheckReadReply(std::span<const std::uint8_t> frame, int slaveAddress);
// The same for a frame whose checksum is known to hold (the frame collector
// checked it): the checksum is not reckoned a second time.
ReplyVerdict CheckChecksummedReadReply(std::span<const std::uint8_t> frame, int slaveAddress);

// A register's value as a quantity: 51.81 "V", -35.33 "A", 30.4 "℃".
struct Reading {
    double number = 0;
    std::string numberText;  // "-35.33": a point, a minus sign where negative, no unit
    std::string_view unit;
};

struct DecodedRow {
    std::uint16_t raw = 0;
    std::string title;                 // raw value, five digits
    std::optional<std::string> value;  // decoded text; none when the decimal places are out of range
    std::string bytes;                 // "0x04 0xD2"
    std::string address;               // "0x0003"
    std::string_view remark;           // the register map's entry
    std::optional<Reading> reading;    // rows whose decoded value is a number with a unit
};

struct DecodedReply {
    std::array<DecodedRow, kRegisterCount> rows;
    // Decimal places of 0003H, 0004H and 001EH as this reply's format register
    // 0002H sets them; KeepReplyDecimals puts them into the register map.
    int voltageDecimals = 0, currentDecimals = 0, tyreDecimals = 0;
};

// Decodes the registers of a reply (CheckReadReply said Good, or the caller
// chose to show it anyway) with the register map's rows 0-49, which must
// outlive the rows decoded. frame holds at least kReplyLength bytes.
DecodedReply DecodeReply(std::span<const std::uint8_t> frame, const RegisterMap& map);
// A reply decoded over the one before it, as a program that polls keeps it:
// a row whose register, format register 0002H and map entry are as they were
// keeps its texts, so a reply that moves a few values remakes only theirs.
struct KeptReply {
    DecodedReply reply;
    // What each row was made from; a row with no format was never made.
    std::array<std::optional<std::uint16_t>, kRegisterCount> formats;
    std::array<RegisterRow, kRegisterCount> entries;
};
// Decodes frame into kept.reply, which then holds what DecodeReply(frame, map)
// gives; returns the rows that were made anew. Rows kept refer to the same
// map entries (the remark and unit), which must outlive them, as DecodeReply's.
std::bitset<kRegisterCount> DecodeReplyOver(KeptReply& kept, std::span<const std::uint8_t> frame,
                                            const RegisterMap& map);
// The decimal places that the reply's format register set replace the map's
// entries for 0003H, 0004H and 001EH, until the next reply.
void KeepReplyDecimals(RegisterMap& map, const DecodedReply& reply);

inline constexpr int kVoltageRegister = 0x03;
inline constexpr int kCurrentRegister = 0x04;
inline constexpr int kTyreCircumferenceRegister = 0x1E;
