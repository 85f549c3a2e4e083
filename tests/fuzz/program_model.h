#pragma once
// What the program must do, step by step, written from its rules alone: which
// frames go out on the line, which reply is shown (and what the table then
// says), which is ignored, and what an edit writes. The fuzz target runs the
// same steps through the program and compares.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/independent_rows.h"

struct PendingWrite {
    int row = 0;
    std::string title;        // as typed
    std::string titleBefore;  // as it was when the edit began
};

// Which answer the line's bytes are gathered for.
enum class Awaiting { Nothing, ReadReply, WriteEcho };

struct ProgramModel {
    int slaveAddress = 1;               // what 设备ID shows
    std::optional<int> awaitedAddress;  // of the read request out, until it is answered
    bool receivePaused = false;         // an edit began and no read request has gone since
    bool responsePending = false;       // a request went out and its answer is not complete
    Awaiting awaiting = Awaiting::Nothing;
    std::vector<std::uint8_t> collected;  // bytes gathered since the last frame ended
    int ignoredReplies = 0;
    std::optional<PendingWrite> pendingWrite;
    bool tableShown = false;  // no rows before the first reply
    IndependentTable rows;
    std::vector<std::vector<std::uint8_t>> sent;  // every frame that must have gone out
};

// A byte arrives, after the request that is out has left the line and with
// no pause before it. True when it completed a frame (shown or ignored).
bool ByteArrives(ProgramModel& model, std::uint8_t byte);
// The answer to the request out is coming in: a new request waits for it.
bool ReplyArriving(const ProgramModel& model);
// A read request is asked for after a pause of the frame gap, which ends
// what was gathered if it is as long as an answer; unless an answer is
// arriving, it goes out only while the lamp is green. False when an answer
// arriving held it back.
bool ReadRequested(ProgramModel& model, bool lampGreen);
// An edit of row's title began and ended with title.
void TitleEdited(ProgramModel& model, int row, const std::string& title);
// The pending write, if any, is applied. True when a write went out.
bool WriteApplied(ProgramModel& model);

// CRC-16/MODBUS, bit by bit, separate from the program's own routine.
std::uint16_t IndependentCrc(const std::uint8_t* data, size_t length);
