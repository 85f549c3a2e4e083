#include "control/remembered_settings.h"

#include <climits>
#include <optional>
#include <string>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "interfaces/settings_store.h"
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

void SaveIndex(Host& host, std::string_view path, std::string_view comboBox) {
    host.store.Write(path, DecimalText(host.window.SelectedIndex(comboBox)));
}

}  // namespace

void RestoreSettings(Host& host) {
    RestoreIndex(host, kModbusIdPath, control::kDeviceId);
    RestoreIndex(host, kModbusComPath, control::kPortNumber);
}

void SaveSettings(Host& host) {
    SaveIndex(host, kModbusIdPath, control::kDeviceId);
    SaveIndex(host, kModbusComPath, control::kPortNumber);
}

void SaveDeviceId(Host& host) { SaveIndex(host, kModbusIdPath, control::kDeviceId); }
