/*
 * Describes the main window as constant tables: each control's name, kind, client rectangle,
 * initial text and flags, and the register list's five columns, handed out as spans over fixed
 * arrays. Drop-down contents are built on request: port and device numbers counted from 1, and
 * baud rates taken from the shared rate list, whose default's position gives the opening
 * selection. The device password is read from the environment when it is set.
 */
#include "app/window_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "interfaces/control_names.h"
#include "link/baud_rates.h"
#include "link/number_texts.h"
#include "registers/register_map.h"

namespace {

using enum ControlKind;

// Rows are kept in creation order; the interval box follows the auto-refresh check box and lies
// inside the blank gap of its caption, and the zero-sized timers and serial port close the set.
const std::array kControls = std::to_array<ControlLayout>({
    {control::kPortLabel, Label, 3, 8, 40, 24, "COM:", true, false},
    {control::kPortNumber, DropDownList, 44, 12, 50, 20, "", true, false},
    {control::kDeviceIdLabel, Label, 102, 10, 48, 24, "设备ID:", true, false},
    {control::kDeviceId, DropDownList, 143, 13, 50, 20, "", true, false},
    {control::kBaudRate, DropDownList, 197, 13, 64, 20, "", true, false},
    {control::kLamp, Lamp, 270, 13, 20, 20, "", true, false},
    {control::kConnectButton, PushButton, 297, 7, 80, 31, "联机", true, false},
    {control::kModeSwitchButton, PushButton, 392, 7, 96, 31, "仪表模式切换", true, false},
    {control::kAutoRefreshBox, CheckBox, 497, 13, 160, 24, "每隔     秒自动刷新数据", true, false},
    {control::kIntervalBox, EditBox, 543, 14, 24, 20, "3", true, true},
    {control::kReadButton, PushButton, 669, 8, 100, 31, "读取数据", true, false},
    {control::kRegisterList, ListView, 1, 43, 775, 829, "", true, false},
    {control::kPasswordBox, PasswordBox, 672, 16, 48, 20, "", false, true},
    {control::kPasswordButton, PushButton, 728, 8, 48, 31, "密码", false, false},
    {control::kReceiveBuffer, EditBox, 335, 67, 271, 21, "", false, false},
    {control::kMaxTextBox, EditBox, 335, 97, 272, 20, BuiltInRegisterMapTexts().maximum, false, false},
    {control::kDecimalsTextBox, EditBox, 335, 135, 272, 20, BuiltInRegisterMapTexts().decimals, false, false},
    {control::kUnitTextBox, EditBox, 335, 167, 272, 20, BuiltInRegisterMapTexts().unit, false, false},
    {control::kRemarkTextBox, MultiLineEditBox, 335, 208, 272, 408, BuiltInRegisterMapTexts().remark, false, false},
    {control::kPostEditTimer, Timer, 0, 0, 0, 0, "", false, false},
    {control::kAutoRefreshTimer, Timer, 0, 0, 0, 0, "", false, false},
    {control::kResponseTimer, Timer, 0, 0, 0, 0, "", false, false},
    {control::kReconnectTimer, Timer, 0, 0, 0, 0, "", false, false},
    {control::kSerialPort, SerialPort, 0, 0, 0, 0, "", false, false},
});

const std::array kColumns = std::to_array<ColumnLayout>({
    {"10进制结果", 75, ColumnAlignment::Left},
    {"所对应数值", 80, ColumnAlignment::Centre},
    {"16进制结果", 80, ColumnAlignment::Right},
    {"数据地址位", 80, ColumnAlignment::Right},
    {"数据备注项", 450, ColumnAlignment::Left},
});

// Returns the texts "1" up to count; count 20 gives twenty items, and zero or less gives none.
std::vector<std::string> Counting(int count) {
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i) items.push_back(DecimalText(i));
    return items;
}

}  // namespace

std::span<const ControlLayout> WindowControls() { return kControls; }

std::span<const ColumnLayout> RegisterListColumns() { return kColumns; }

std::vector<std::string> ListItems(std::string_view control) {
    if (control == control::kPortNumber) return Counting(20);
    if (control == control::kDeviceId) return Counting(50);
    if (control == control::kBaudRate) {
        std::vector<std::string> rates;
        for (int rate : kBaudRates) rates.push_back(DecimalText(rate));
        return rates;
    }
    return {};
}

int InitialSelection(std::string_view control) {
    if (control != control::kBaudRate) return 0;
    // Gives the default rate's index in kBaudRates; if the rate were absent, find would return end
    // and this would yield the list's size.
    return static_cast<int>(std::find(kBaudRates.begin(), kBaudRates.end(), kDefaultBaudRate) - kBaudRates.begin());
}

std::string DevicePassword() {
    const char* fromEnvironment = std::getenv("QAVN_PASSWORD");
    // An unset variable gives the built-in default; any set value is returned exactly as it
    // stands.
    return fromEnvironment != nullptr ? fromEnvironment : "3851";
}
