#include "control/register_editing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "control/frame_collector.h"
#include "control/remembered_settings.h"
#include "control/write_rules.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "interfaces/serial_port.h"

namespace {

// Register 0000H holds the meter's own slave address.
constexpr int kSlaveAddressRegister = 0;
// Lets the meter's answer to the write begin before the table is read back.
constexpr int kReadBackDelayMs = 100;

}  // namespace

void OnEditBegin(Host& host, int item) {
    host.program.edit = EditOpen{.row = item, .titleBefore = host.window.RowTitle(control::kRegisterList, item)};
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.program.editHoldsReplies = true;
    StopAwaiting(host.session.collector);
    ShowLampState(host);
}

void OnEditEnd(Host& host, int item) {
    // An end heard without its beginning has no title to compare with.
    const EditOpen* open = std::get_if<EditOpen>(&host.program.edit);
    host.program.edit = WritePending{.row = item, .titleBefore = open != nullptr ? open->titleBefore : std::string()};
}

void OnCurrentItemChanged(Host& host) { ApplyPendingWrite(host); }

void OnListFocus(Host& host) {
    if (host.program.editHoldsReplies) {
        ApplyPendingWrite(host);
        host.window.SetTimerPeriod(control::kPostEditTimer, kReadBackDelayMs);
    }
}

void ApplyPendingWrite(Host& host) {
    ProgramState& program = host.program;
    Window& window = host.window;
    const WritePending* pending = std::get_if<WritePending>(&program.edit);
    if (pending == nullptr) return;
    const WritePending edit = *pending;
    program.edit = NoEdit{};

    // Write only what was typed: an emptied cell, an edit that changed nothing
    // (the reading shown, perhaps stale by now) or text that is no number
    // would all put a value on the meter that nobody typed.
    const std::string title = window.RowTitle(control::kRegisterList, edit.row);
    if (title.find_first_not_of(" \t") == std::string::npos || title == edit.titleBefore) return;
    const std::optional<int> value = WriteValueOf(edit.row, title, program.registerMap);
    if (!value) return;
    program.edit = WriteSent{.row = edit.row, .value = *value};

    const int slaveAddress = static_cast<int>(NumberOfText(window.CurrentText(control::kDeviceId)));
    const Bytes request = BuildWriteRequest(slaveAddress, edit.row, *value);
    host.port.Send(request);
    if (host.listeners.sent) host.listeners.sent(host.now(), request);

    if (edit.row == kSlaveAddressRegister) {
        window.SetSelectedIndex(control::kDeviceId, *value - 1);  // "1" is index 0
        SaveDeviceId(host);
    }
    AwaitAnswer(host.session.collector, request, NowMicros(host));
    ShowLamp(host, LampState::Waiting);
    StartResponseTimer(host);
    ShowLampState(host);
}
