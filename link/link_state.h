#pragma once
// The one record that all handlers share.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using TimePoint = std::chrono::system_clock::time_point;

struct LinkState {
    int receivePaused = 0;              // 1: received bytes are not collected (an edit is open)
    int writePending = 0;               // 1: an edited row waits to be written
    int writeValue = 0;                 // value to write, after clamping
    int editedRow = 0;                  // row (= register address) whose edit ended last
    std::optional<Bytes> requestFrame;  // last request built; none before the first
    Bytes crcInput;                     // bytes 0-5 of requestFrame

    // Slave address of the read request that is out and not yet answered.
    std::optional<int> awaitedAddress;
    std::string titleBeforeEdit;  // the edited row's title when its edit began

    // Answers that do not come.
    int responsePending = 0;     // 1: a request or command is out and no byte has come since
    int responseOverdue = 0;     // 1: it got no byte within the response timeout
    int unansweredRequests = 0;  // in a row, since the meter last sent a byte
    TimePoint lastSentAt{};
    std::optional<TimePoint> silentSince;    // when the first of them went out
    std::optional<TimePoint> lastGoodReply;  // when a reply was last shown

    // The line as connected, and the watch for a lost device to come back.
    int linePort = 0;
    int lineBaud = 0;
    int reconnectWatch = 0;  // 1: the device went away; try it again once a second
    bool refreshBeforeLoss = false;
    std::optional<TimePoint> reconnectedAt;

    int rejectedReplies = 0;      // damaged, foreign or unfinished replies ignored since connecting
    std::string lineName;         // "COM3 (/dev/ttyUSB2) at 9600 bit/s", as last connected
    std::string lineProblem;      // plain words on a failed open or a lost device; "" when none
    std::string settingsProblem;  // why the remembered settings could not be read or saved; "" when none
    std::string recordingNote;    // "Recording to FILE: N lines." while recording; "" when not
};

// Lamp colours, 0x00BBGGRR.
inline constexpr std::uint32_t LampGreen = 65280;
inline constexpr std::uint32_t LampRed = 255;
inline constexpr std::uint32_t LampGray = 8421504;
