#pragma once
// Operations the logic needs from the window toolkit, with every control
// addressed by its name (see control_names.h). The Qt and Win32 front-ends
// implement this; tests use an in-memory fake.
//
// Contract, for every implementation:
// - Texts are UTF-8. Asking for a control that does not exist, or an operation
//   the control's kind does not have, is a programming error (the
//   implementation may abort).
// - Caption(name) returns the text last given to SetCaption.
// - CurrentText of a drop-down list is its selected item's text; "" when no
//   item is selected.
// - SetSelectedIndex(i) selects item i (from 0). An index below 0 or past the
//   last item leaves no item selected; SelectedIndex then returns -1.
// - Content of an edit box returns exactly the text last set or typed;
//   AppendContent adds text at its end, so that Content returns the old
//   content followed by the text.
// - Checked returns the check box's state; a click event runs after the state
//   has toggled.
// - SetTimerPeriod(ms): 0 stops the timer; any other value restarts its
//   countdown, ticking every ms milliseconds.
// - Colour returns exactly the value last given to SetColour (0 at start).
// - DeleteRow of a row that does not exist does nothing. InsertRow puts the
//   new row at that index, later rows move down. Rows inserted or deleted by
//   the logic raise no current-item event.
// - RowTitle returns the row's current title, an accepted edit included.
// - Delay(ms) holds the window's thread; events that arrive meanwhile are
//   handled afterwards, in order.
// - SetToolTip sets the text shown when the pointer rests on the control.
#include <cstdint>
#include <string>
#include <string_view>

class Window {
public:
    virtual ~Window() = default;

    virtual std::string Caption(std::string_view control) const = 0;
    virtual void SetCaption(std::string_view control, std::string_view text) = 0;

    virtual std::string CurrentText(std::string_view control) const = 0;
    virtual int SelectedIndex(std::string_view control) const = 0;
    virtual void SetSelectedIndex(std::string_view control, int index) = 0;

    virtual std::string Content(std::string_view control) const = 0;
    virtual void SetContent(std::string_view control, std::string_view text) = 0;
    virtual void AppendContent(std::string_view control, std::string_view text) = 0;

    virtual bool Checked(std::string_view control) const = 0;
    virtual void SetChecked(std::string_view control, bool checked) = 0;

    virtual void SetTimerPeriod(std::string_view control, int milliseconds) = 0;

    // 24-bit colour value 0x00BBGGRR.
    virtual std::uint32_t Colour(std::string_view control) const = 0;
    virtual void SetColour(std::string_view control, std::uint32_t colour) = 0;

    virtual void DeleteRow(std::string_view list, int row) = 0;
    virtual void InsertRow(std::string_view list, int row, std::string_view title) = 0;
    // column 1-4; column 0 is the title.
    virtual void SetCellText(std::string_view list, int row, int column, std::string_view text) = 0;
    virtual std::string RowTitle(std::string_view list, int row) const = 0;

    virtual void SetToolTip(std::string_view control, std::string_view text) = 0;

    virtual void Delay(int milliseconds) = 0;

    // Switches the window's controls to the system's themed look.
    virtual void EnableVisualStyles() = 0;
};
