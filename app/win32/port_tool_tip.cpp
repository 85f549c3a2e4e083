/*
 * Sets the COM number box's tooltip: with nothing selected it is given no port; otherwise the
 * selected text is read as a number and paired with the device the settings map it to.
 */
#include "app/win32/port_tool_tip.h"

#include "app/win32/com_port.h"
#include "control/port_address.h"
#include "interfaces/control_names.h"
#include "link/number_texts.h"

void ShowPortToolTip(MainWindow& window, const SettingsStore& store) {
    if (window.SelectedIndex(control::kPortNumber) < 0) {
        window.SetToolTip(control::kPortNumber, PortToolTip(std::nullopt, {}));
        return;
    }
    const int portNumber = static_cast<int>(NumberOfText(window.CurrentText(control::kPortNumber)));
    window.SetToolTip(control::kPortNumber, PortToolTip(portNumber, DeviceForPort(portNumber, store)));
}
