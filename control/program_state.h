#pragma once
// What the window program knows besides each meter's session: the register
// map, the table's edit, the line it connected and the watch for a lost
// device, and the notes its lamp's tooltip shows.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "control/frame_collector.h"
#include "link/line_types.h"
#include "registers/register_map.h"

// The table's edit, from the title's editor opening to the write going out.
struct NoEdit {};
struct EditOpen {
    int row = 0;
    std::string titleBefore;  // the row's title when its edit began
};
// The edit ended; the write waits for another row to become current or the
// list to get the focus back.
struct WritePending {
    int row = 0;
    std::string titleBefore;
};
struct WriteSent {
    int row = 0;
    int value = 0;  // after clamping
};
using EditCycle = std::variant<NoEdit, EditOpen, WritePending, WriteSent>;

// The device went away while connected; it is tried again once a second.
struct LostDeviceWatch {
    bool refreshWasOn = false;  // auto-refresh comes back on with the device
};

struct ProgramState {
    RegisterMap registerMap;  // empty until the window's hidden boxes are loaded

    EditCycle edit;
    // An edit began and no read request has gone since: received bytes are
    // not collected, except the answer to the edit's write.
    bool editHoldsReplies = false;

    // The line as connected, and the watch for a lost device to come back.
    int linePort = 0;
    int lineBaud = 0;
    int byteTimeoutMs = kDefaultByteTimeoutMs;  // as remembered, for every line connected
    std::optional<LostDeviceWatch> reconnectWatch;
    std::optional<TimePoint> reconnectedAt;

    std::string lineName;         // "COM3 (/dev/ttyUSB2) at 9600 bit/s", as last connected
    std::string lineProblem;      // plain words on a failed open or a lost device; "" when none
    std::string settingsProblem;  // why the remembered settings could not be read or saved; "" when none
    // Why the byte timeout in the settings is not used; "" when it is, or none is there.
    std::string byteTimeoutProblem;
    std::string recordingNote;  // "Recording to FILE: N lines." while recording; "" when not
};
