/*
 * Keeps a bounded log of the frames on the line, each tagged with a verdict, and turns it into
 * text for the traffic list and for a file. Sent frames are classed by their checksum, and the
 * password command is masked before it is stored; received frames take a verdict mapped from the
 * reply decoder's. MarkUnanswered rewrites the newest request once its reply times out. FrameLines
 * writes each frame's cells in the order of kTrafficHeadings for both texts, which differ only in
 * the time format, the line end and the file's heading row.
 */
#include "control/traffic_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "control/modbus_exceptions.h"
#include "control/reading_csv.h"
#include "messages/messages.h"
#include "link/request_frames.h"

namespace {

constexpr std::string_view kPasswordCommand = "pwd=";

// Only the start of the frame is checked: "pwd=12" and "pwd=123456789" are both stored as
// "pwd=******", so neither the password nor its length survives.
Bytes Masked(std::span<const std::uint8_t> bytes) {
    const bool password = bytes.size() >= kPasswordCommand.size() &&
                          std::equal(kPasswordCommand.begin(), kPasswordCommand.end(), bytes.begin());
    if (!password) return Bytes(bytes.begin(), bytes.end());
    Bytes masked(kPasswordCommand.begin(), kPasswordCommand.end());
    masked.insert(masked.end(), kPasswordMaskLength, static_cast<std::uint8_t>('*'));
    return masked;
}

// Pushing first and then popping keeps at most kTrafficLimit frames: the 501st push pops the
// oldest, leaving 500.
void Add(TrafficLog& log, TrafficFrame frame) {
    log.push_back(std::move(frame));
    if (log.size() > kTrafficLimit) log.pop_front();
}

// Each frame's cells in column order, tab-separated; `timeText` writes the time column.
std::string FrameLines(const TrafficLog& log, std::string (*timeText)(std::int64_t), std::string_view lineEnd) {
    std::string text;
    for (const TrafficFrame& frame : log) {
        // Each frame gives one cell per heading; the last heading's cell ends the line, and every
        // other cell is followed by a tab.
        for (const TrafficHeading& heading : kTrafficHeadings) {
            text +=
                heading.column == TrafficColumn::Time ? timeText(frame.milliseconds) : CellText(frame, heading.column);
            text += heading.column == kTrafficHeadings.back().column ? lineEnd : "\t";
        }
    }
    return text;
}

// Exception breaks out of the switch to the return below it, so any value not listed also maps to
// Exception.
TrafficVerdict FromReply(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::Good:
            return TrafficVerdict::Good;
        case ReplyVerdict::Damaged:
            return TrafficVerdict::Damaged;
        case ReplyVerdict::WrongFunction:
            return TrafficVerdict::WrongFunction;
        case ReplyVerdict::ForeignAddress:
            return TrafficVerdict::ForeignAddress;
        case ReplyVerdict::Unasked:
            return TrafficVerdict::Unasked;
        case ReplyVerdict::Exception:
            break;
    }
    return TrafficVerdict::Exception;
}

}  // namespace

void AddSent(TrafficLog& log, std::int64_t milliseconds, std::span<const std::uint8_t> bytes) {
    // Only text commands go through Masked; a frame whose trailing checksum holds is stored byte
    // for byte.
    const TrafficVerdict verdict = ChecksumHolds(bytes) ? TrafficVerdict::Request : TrafficVerdict::TextCommand;
    Add(log, {milliseconds, TrafficDirection::Sent,
              verdict == TrafficVerdict::TextCommand ? Masked(bytes) : Bytes(bytes.begin(), bytes.end()), verdict});
}

void AddReceived(TrafficLog& log, std::int64_t milliseconds, std::span<const std::uint8_t> bytes,
                 ReplyVerdict verdict) {
    Add(log, {milliseconds, TrafficDirection::Received, Bytes(bytes.begin(), bytes.end()), FromReply(verdict)});
}

// Checked before adding: with 500 frames in the log, the next Add pops the oldest.
bool AddingDropsOldest(const TrafficLog& log) { return log.size() >= kTrafficLimit; }

bool IsTrouble(TrafficVerdict verdict) {
    // Unanswered and every received verdict except Good count as trouble.
    return verdict != TrafficVerdict::Request && verdict != TrafficVerdict::TextCommand &&
           verdict != TrafficVerdict::Good;
}

bool IsTroubleCell(const TrafficFrame& frame, TrafficColumn column) {
    return column == TrafficColumn::Verdict && IsTrouble(frame.verdict);
}

std::string CellText(const TrafficFrame& frame, TrafficColumn column) {
    switch (column) {
        case TrafficColumn::Time:
            return TimeText(frame.milliseconds);
        case TrafficColumn::Direction:
            return DirectionText(frame.direction);
        case TrafficColumn::Verdict:
            return VerdictText(frame);
        case TrafficColumn::Bytes:
            break;
    }
    return HexText(frame.bytes);
}

void MarkUnanswered(TrafficLog& log) {
    // Only a request at the end of the log changes; when a reply or a text command is newest,
    // nothing is marked.
    if (!log.empty() && log.back().verdict == TrafficVerdict::Request) log.back().verdict = TrafficVerdict::Unanswered;
}

std::string VerdictText(const TrafficFrame& frame) {
    switch (frame.verdict) {
        case TrafficVerdict::Request:
            return Say(Message::VerdictRequest);
        case TrafficVerdict::Unanswered:
            return Say(Message::VerdictUnanswered);
        case TrafficVerdict::TextCommand:
            return Say(Message::VerdictTextCommand);
        case TrafficVerdict::Good:
            return Say(Message::VerdictGood);
        case TrafficVerdict::Damaged:
            return Say(Message::VerdictDamaged);
        case TrafficVerdict::ForeignAddress:
            return Say(Message::VerdictForeignAddress);
        case TrafficVerdict::WrongFunction:
            return Say(Message::VerdictWrongFunction);
        case TrafficVerdict::Unasked:
            return Say(Message::VerdictUnasked);
        case TrafficVerdict::Exception:
            break;
    }
    // The exception code follows the address and the function code.
    if (frame.bytes.size() < 3) return Say(Message::VerdictException);
    char code[4];
    std::snprintf(code, sizeof code, "%02X", frame.bytes[2]);
    return Say(Message::VerdictExceptionCode, {{"code", code}, {"meaning", ExceptionMeaning(frame.bytes[2])}});
}

std::string DirectionText(TrafficDirection direction) {
    return Say(direction == TrafficDirection::Sent ? Message::DirectionSent : Message::DirectionReceived);
}

std::string TimeText(std::int64_t milliseconds) {
    constexpr std::int64_t kDay = 86'400'000;
    // Adding a day before the second modulo keeps negative times in range: -1000 ms gives
    // 86399000, shown as 23:59:59.000.
    const std::int64_t ofDay = ((milliseconds % kDay) + kDay) % kDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ofDay / 3'600'000),
                  static_cast<int>(ofDay / 60'000 % 60), static_cast<int>(ofDay / 1000 % 60),
                  static_cast<int>(ofDay % 1000));
    return text;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        char pair[4];
        // The space goes before every byte but the first, so three bytes give eight characters
        // with no trailing space, within the reserved size.
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text;
}

std::string DateTimeText(std::int64_t milliseconds) {
    using namespace std::chrono;
    // The date is the calendar day of the count taken as milliseconds since 1970-01-01, floored so
    // that negative counts fall on the earlier day; TimeText writes the time of day.
    const year_month_day date{
        floor<days>(sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{milliseconds}})};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text + TimeText(milliseconds);
}

std::string TrafficText(const TrafficLog& log) { return FrameLines(log, TimeText, "\n"); }

std::string TrafficFileText(const TrafficLog& log) {
    // CRLF as in the recorded CSV, so that Notepad on Windows shows the lines.
    std::string text(kUtf8ByteOrderMark);
    // The heading row follows the same tab and line-end rule as the frame lines below it.
    for (const TrafficHeading& heading : kTrafficHeadings) {
        text += Say(heading.title);
        text += heading.column == kTrafficHeadings.back().column ? "\r\n" : "\t";
    }
    return text + FrameLines(log, DateTimeText, "\r\n");
}
