#include "control/remembered_settings.h"

#include <optional>
#include <string>

#include "app/control_names.h"
#include "app/window.h"
#include "app/window_layout.h"
#include "control/settings_store.h"
#include "link/number_texts.h"

namespace {

// A stored value that is no index of the list selects its first item, so
// that a damaged setting never leaves the list without a selection.
void RestoreIndex(Host& host, std::string_view path, std::string_view comboBox) {
    const std::optional<long long> stored = IntegerOfText(host.store.Read(path).value_or(""));
    const long long itemCount = static_cast<long long>(ListItems(comboBox).size());
    const bool isIndex = stored && *stored >= 0 && *stored < itemCount;
    host.window.SetSelectedIndex(comboBox, isIndex ? static_cast<int>(*stored) : 0);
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
