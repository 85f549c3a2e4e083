#pragma once
// The last frames sent and received on the line, with what each one was,
// for the traffic list.
#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "link/line_types.h"
#include "messages/messages.h"
#include "control/series_colour.h"
#include "registers/reply_decoding.h"

inline constexpr size_t kTrafficLimit = 500;

enum class TrafficDirection { Sent, Received };

enum class TrafficVerdict {
    Request,         // a checksummed Modbus request
    Unanswered,      // a request whose reply did not come in time
    TextCommand,     // a plain-text device command such as the password
    Good,            // received: the answer to the read request
    Damaged,         // received: the checksum does not match
    ForeignAddress,  // received: from another slave address
    WrongFunction,   // received: not function 3 with 100 bytes of registers
    Exception,       // received: a Modbus exception reply
    Unasked,         // received: a reply with no read request out
};

struct TrafficFrame {
    std::int64_t milliseconds = 0;  // local clock time
    TrafficDirection direction = TrafficDirection::Sent;
    Bytes bytes;
    TrafficVerdict verdict = TrafficVerdict::Request;
};

// The newest frame last; the oldest go once there are more than kTrafficLimit.
using TrafficLog = std::deque<TrafficFrame>;

// Whether adding a frame now drops the oldest one (a list hears of that first).
bool AddingDropsOldest(const TrafficLog& log);

// The password command is kept as "pwd=" and this many "*", whatever its length.
inline constexpr size_t kPasswordMaskLength = 6;

// The list's columns, left to right, with their widths at 96 DPI.
enum class TrafficColumn { Time, Direction, Verdict, Bytes };
struct TrafficHeading {
    TrafficColumn column;
    Message title;
    int width;
};
inline constexpr std::array<TrafficHeading, 4> kTrafficHeadings{
    {{TrafficColumn::Time, Message::TrafficTimeColumn, 100},
     {TrafficColumn::Direction, Message::TrafficDirectionColumn, 50},
     {TrafficColumn::Verdict, Message::TrafficVerdictColumn, 150},
     {TrafficColumn::Bytes, Message::TrafficBytesColumn, 560}}};

// The ink of a trouble cell.
inline constexpr SeriesRgb kTroubleInk{0xC0, 0x00, 0x00};

// A frame that went wrong: a request unanswered or a reply not the good answer.
bool IsTrouble(TrafficVerdict verdict);
// The cell is drawn in the colour of trouble: the verdict of such a frame.
bool IsTroubleCell(const TrafficFrame& frame, TrafficColumn column);
std::string CellText(const TrafficFrame& frame, TrafficColumn column);

// A sent frame is a request when its last two bytes are its checksum, and a
// text command otherwise. The password command keeps no trace of the password.
void AddSent(TrafficLog& log, std::int64_t milliseconds, std::span<const std::uint8_t> bytes);
void AddReceived(TrafficLog& log, std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict);
// The newest frame, when it is a request, waited for its reply in vain.
void MarkUnanswered(TrafficLog& log);

std::string VerdictText(const TrafficFrame& frame);  // "异常应答（代码 02：非法数据地址）"
std::string DirectionText(TrafficDirection direction);
std::string TimeText(std::int64_t milliseconds);           // "14:05:09.125"
std::string DateTimeText(std::int64_t milliseconds);       // "2026-12-14 14:05:09.125"
std::string HexText(std::span<const std::uint8_t> bytes);  // "01 03 00 00 00 32 C4 1F"

// One line per frame, tab-separated: the cells in column order.
std::string TrafficText(const TrafficLog& log);
// The traffic as a text file holds: kUtf8ByteOrderMark (older Notepad takes
// the Chinese for UTF-8 only then), a row of the column titles, then a line
// per frame as TrafficText's but with the date in the time column; CRLF.
std::string TrafficFileText(const TrafficLog& log);
