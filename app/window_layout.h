#pragma once
// What the main window holds: its caption, rectangle, controls with their
// kinds, geometry and initial contents, and the register list's columns. The
// front-ends build their windows from this table and the test fake its state.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/control_names.h"

enum class ControlKind {
    Label,
    DropDownList,
    Lamp,  // a filled circle in the lamp colour
    PushButton,
    CheckBox,
    EditBox,  // text left-aligned unless centred
    PasswordBox,
    MultiLineEditBox,
    ListView,  // report style, five columns
    Timer,
    SerialPort,
};

struct ControlLayout {
    std::string_view name;
    ControlKind kind;
    int left, top, width, height;  // client coordinates; 0 for non-visual ones
    std::string_view text;         // caption or initial content
    bool visible;
    bool centred;  // edit boxes: text centred
};

enum class ColumnAlignment { Left, Centre, Right };

struct ColumnLayout {
    std::string_view title;
    int width;
    ColumnAlignment alignment;
};

struct WindowRect {
    int left, top, width, height;  // screen coordinates, frame included
};

inline constexpr WindowRect kWindowRect{50, 50, 785, 900};
// The height a user can shrink the window to: the top row and some rows of
// the register list, which gives up the height (frame included).
inline constexpr int kSmallestWindowHeight = 300;

// Where a window of the wanted rectangle opens on a screen whose work area
// (the screen less its task bars) is `workArea`: as wanted when it fits there,
// else shrunk to the work area and moved inside it.
constexpr WindowRect FitInWorkArea(WindowRect wanted, WindowRect workArea) {
    const int width = wanted.width < workArea.width ? wanted.width : workArea.width;
    const int height = wanted.height < workArea.height ? wanted.height : workArea.height;
    const auto inside = [](int start, int length, int areaStart, int areaLength) {
        const int last = areaStart + areaLength - length;
        return start < areaStart ? areaStart : start > last ? last : start;
    };
    return {inside(wanted.left, width, workArea.left, workArea.width),
            inside(wanted.top, height, workArea.top, workArea.height), width, height};
}

// In creation order; the interval box comes after the check box so that it is
// drawn above it.
std::span<const ControlLayout> WindowControls();
std::span<const ColumnLayout> RegisterListColumns();
// Items of a drop-down list, in order; empty for other controls.
std::vector<std::string> ListItems(std::string_view control);
// The item a drop-down list opens with before the remembered settings apply.
int InitialSelection(std::string_view control);
// The device password: QAVN_PASSWORD from the environment, "3851" when unset.
std::string DevicePassword();

// Bold, 16 pixels high, GB2312 character set.
inline constexpr std::string_view kBoldLabel = control::kPortLabel;
