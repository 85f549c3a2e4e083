#include "control/remembered_settings.h"

#include <climits>
#include <optional>
#include <string>

#include "control/watch_limits.h"
#include "interfaces/control_names.h"
#include "interfaces/settings_store.h"
#include "interfaces/window.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// A stored value that is no index of the list selects its first item, so
// that a damaged setting never leaves the list without a selection.
void RestoreIndex(Host& host, std::string_view path, std::string_view comboBox) {
    const std::optional<long long> stored = IntegerOfText(host.store.Read(path).value_or(""));
    const bool fitsInt = stored && *stored >= 0 && *stored <= INT_MAX;
    host.window.SetSelectedIndex(comboBox, fitsInt ? static_cast<int>(*stored) : -1);
    // An index past the last item leaves the list without a selection.
    if (host.window.SelectedIndex(comboBox) < 0) host.window.SetSelectedIndex(comboBox, 0);
}

// A failed save is told on the lamp's tooltip; the program goes on without it.
void SaveIndex(Host& host, std::string_view path, std::string_view comboBox) {
    if (host.store.Write(path, DecimalText(host.window.SelectedIndex(comboBox)))) return;
    host.program.settingsProblem = Say(Message::SettingsNotRemembered, {{"reason", host.store.Problem()}});
}

// Only a person writes the byte timeout; a value that cannot be used is said
// rather than overwritten, and the default holds meanwhile.
void RestoreByteTimeout(Host& host) {
    ProgramState& program = host.program;
    program.byteTimeoutMs = kDefaultByteTimeoutMs;
    program.byteTimeoutProblem.clear();
    const std::optional<std::string> stored = host.store.Read(kByteTimeoutPath);
    if (!stored) return;
    std::string refusal;
    if (const std::optional<int> ms = ByteTimeoutOfText(*stored, refusal)) {
        program.byteTimeoutMs = *ms;
        return;
    }
    program.byteTimeoutProblem =
        Say(Message::StoredByteTimeoutUnused, {{"text", *stored}, {"ms", DecimalText(kDefaultByteTimeoutMs)}});
}

}  // namespace

void RestoreSettings(Host& host) {
    RestoreIndex(host, kModbusIdPath, control::kDeviceId);
    RestoreIndex(host, kModbusComPath, control::kPortNumber);
    RestoreByteTimeout(host);
    // A settings file that cannot be used is said, never overwritten by the store.
    host.program.settingsProblem = host.store.Problem();
}

void SaveSettings(Host& host) {
    host.program.settingsProblem.clear();
    SaveIndex(host, kModbusIdPath, control::kDeviceId);
    SaveIndex(host, kModbusComPath, control::kPortNumber);
}

void SaveDeviceId(Host& host) {
    host.program.settingsProblem.clear();
    SaveIndex(host, kModbusIdPath, control::kDeviceId);
}
