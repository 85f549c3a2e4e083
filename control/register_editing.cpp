#include "control/register_editing.h"

#include <cstddef>
#include <optional>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "control/remembered_settings.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "interfaces/serial_port.h"

namespace {

// Register 0000H holds the meter's own slave address.
constexpr int kSlaveAddressRegister = 0;
// 0 is the broadcast address, from which no reply ever comes.
constexpr long long kLowestSlaveAddress = 1;
// Lets the meter's answer to the write begin before the table is read back.
constexpr int kReadBackDelayMs = 100;

}  // namespace

void OnEditBegin(Host& host, int item) {
    host.link.titleBeforeEdit = host.window.RowTitle(control::kRegisterList, item);
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.link.receivePaused = 1;
    host.link.frameReady = 0;
    host.link.byteCount = 0;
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
    const std::optional<long long> typed = IntegerOfText(title);
    if (!typed) return;
    long long value = *typed;
    const long long maximum = NumberOfText(link.maxTable.at(static_cast<std::size_t>(link.editedRow)));
    if (value > maximum) value = maximum;
    const long long minimum = link.editedRow == kSlaveAddressRegister ? kLowestSlaveAddress : 0;
    if (value < minimum) value = minimum;
    link.writeValue = static_cast<int>(value);

    const int slaveAddress = static_cast<int>(NumberOfText(window.CurrentText(control::kDeviceId)));
    BuildWriteRequest(link, slaveAddress, link.editedRow, link.writeValue);
    host.port.Send(*link.requestFrame);

    if (link.editedRow == kSlaveAddressRegister) {
        window.SetSelectedIndex(control::kDeviceId, link.writeValue - 1);  // "1" is index 0
        SaveDeviceId(host);
    }
    window.SetColour(control::kLamp, LampRed);
    StartResponseTimer(host);
    ShowLampState(host);
}
