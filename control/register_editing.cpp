#include "control/register_editing.h"

#include <cstddef>
#include <optional>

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
    host.link.titleBeforeEdit = host.window.RowTitle(control::kRegisterList, item);
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.link.receivePaused = 1;
    StopAwaiting(host.session.collector);
    ShowLampState(host);
}

void OnEditEnd(Host& host, int item) {
    host.link.editedRow = item;
    host.link.writePending = 1;
}

void OnCurrentItemChanged(Host& host) { ApplyPendingWrite(host); }

void OnListFocus(Host& host) {
    if (host.link.receivePaused == 1) {
        ApplyPendingWrite(host);
        host.window.SetTimerPeriod(control::kPostEditTimer, kReadBackDelayMs);
    }
}

void ApplyPendingWrite(Host& host) {
    LinkState& link = host.link;
    Window& window = host.window;
    if (link.writePending != 1) return;
    link.writePending = 0;

    // Write only what was typed: an emptied cell, an edit that changed nothing
    // (the reading shown, perhaps stale by now) or text that is no number
    // would all put a value on the meter that nobody typed.
    const std::string title = window.RowTitle(control::kRegisterList, link.editedRow);
    if (title.find_first_not_of(" \t") == std::string::npos || title == link.titleBeforeEdit) return;
    const std::optional<int> value = WriteValueOf(link.editedRow, title, host.registerMap);
    if (!value) return;
    link.writeValue = *value;

    const int slaveAddress = static_cast<int>(NumberOfText(window.CurrentText(control::kDeviceId)));
    BuildWriteRequest(link, slaveAddress, link.editedRow, link.writeValue);
    host.port.Send(*link.requestFrame);
    if (host.listeners.sent) host.listeners.sent(host.now(), *link.requestFrame);

    if (link.editedRow == kSlaveAddressRegister) {
        window.SetSelectedIndex(control::kDeviceId, link.writeValue - 1);  // "1" is index 0
        SaveDeviceId(host);
    }
    AwaitAnswer(host.session.collector, *link.requestFrame, NowMicros(host));
    ShowLamp(host, LampState::Waiting);
    StartResponseTimer(host);
    ShowLampState(host);
}
