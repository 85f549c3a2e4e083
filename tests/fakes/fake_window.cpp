/*
 * Builds an open-addressed table of the layout's controls once, at construction. Each window call
 * finds its control with At, which probes from the name's hash, and Of then checks the control's
 * kind against the kinds that operation allows. An unknown name or a wrong kind ends the process
 * through Fail. All list views share one vector of rows, and deleted rows are kept so later
 * inserts reuse their cells.
 */
#include "tests/fakes/fake_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "interfaces/control_names.h"

namespace {

using enum ControlKind;

// The kinds that have a text, a tooltip: as the real windows' widgets do.
constexpr FakeWindow::KindSet kWithText =
    FakeWindow::Kinds({Label, PushButton, CheckBox, EditBox, PasswordBox, MultiLineEditBox});
// The kinds that take a tooltip: those with text plus drop-down lists, lamps and list views; a
// timer is not among them.
constexpr FakeWindow::KindSet kVisible = FakeWindow::Kinds(
    {Label, PushButton, CheckBox, EditBox, PasswordBox, MultiLineEditBox, DropDownList, Lamp, ListView});

// The name is printed with its length because a string_view need not end in a null byte; abort
// makes a test fail at the misused call.
[[noreturn]] void Fail(std::string_view name, const char* what) {
    std::fprintf(stderr, "fake window: %s %.*s\n", what, static_cast<int>(name.size()), name.data());
    std::abort();
}

}  // namespace

FakeWindow::FakeWindow() {
    // The smallest power of two at least four times the control count: 20 controls give 80, so 128
    // slots. The table stays at most a quarter full, and a free slot always exists to end At's
    // probing.
    size_t slots = 1;
    while (slots < 4 * WindowControls().size()) slots *= 2;
    names_.resize(slots);
    controls_.resize(slots);
    for (const ControlLayout& entry : WindowControls()) {
        Control c;
        c.kind = entry.kind;
        // A password box starts with the device password rather than the layout's text.
        c.text = entry.kind == ControlKind::PasswordBox ? DevicePassword() : std::string(entry.text);
        c.items = ListItems(entry.name);
        // A control without items keeps -1, meaning nothing is selected.
        if (!c.items.empty()) c.selected = InitialSelection(entry.name);
        // Masking with slots - 1 works only because slots is a power of two; a taken slot passes
        // the control on to the next one, wrapping around at the end.
        size_t i = NameHash(entry.name) & (slots - 1);
        while (!names_[i].empty()) i = (i + 1) & (slots - 1);
        names_[i] = entry.name;
        controls_[i] = std::move(c);
    }
}

FakeWindow::Control& FakeWindow::At(std::string_view name) {
    const size_t mask = names_.size() - 1;
    for (size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
        const std::string_view slot = names_[i];
        // Slots are never freed, so an empty slot on the probe path means the name is not in the
        // layout.
        if (slot.empty()) Fail(name, "has no control");
        // The handlers pass the layout's names themselves: the same bytes
        // need no comparing.
        if ((slot.data() == name.data() && slot.size() == name.size()) || slot == name) return controls_[i];
    }
}

const FakeWindow::Control& FakeWindow::At(std::string_view name) const {
    // The const overload reuses the non-const lookup, which changes nothing.
    return const_cast<FakeWindow*>(this)->At(name);
}

FakeWindow::Control& FakeWindow::Of(std::string_view name, KindSet kinds) {
    Control& c = At(name);
    // A control whose kind bit is not in `kinds` aborts, for example a check box passed to
    // CurrentText.
    if ((kinds & Kinds({c.kind})) == 0) Fail(name, "has no such operation on");
    return c;
}

const FakeWindow::Control& FakeWindow::Of(std::string_view name, KindSet kinds) const {
    return const_cast<FakeWindow*>(this)->Of(name, kinds);
}

std::string FakeWindow::Caption(std::string_view control) const { return Of(control, kWithText).text; }
void FakeWindow::SetCaption(std::string_view control, std::string_view text) { Of(control, kWithText).text = text; }

std::string FakeWindow::CurrentText(std::string_view control) const {
    const Control& c = Of(control, Kinds({DropDownList}));
    // With no selection (-1) the text is empty.
    return c.selected >= 0 ? c.items.at(static_cast<size_t>(c.selected)) : std::string();
}

int FakeWindow::SelectedIndex(std::string_view control) const { return Of(control, Kinds({DropDownList})).selected; }

void FakeWindow::SetSelectedIndex(std::string_view control, int index) {
    Control& c = Of(control, Kinds({DropDownList}));
    // Any index outside the items, negative ones included, clears the selection to -1.
    c.selected = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

std::string FakeWindow::Content(std::string_view control) const { return Of(control, kWithText).text; }
void FakeWindow::SetContent(std::string_view control, std::string_view text) { Of(control, kWithText).text = text; }
void FakeWindow::AppendContent(std::string_view control, std::string_view text) { Of(control, kWithText).text += text; }
bool FakeWindow::Checked(std::string_view control) const { return Of(control, Kinds({CheckBox})).checked; }
void FakeWindow::SetChecked(std::string_view control, bool checked) {
    Of(control, Kinds({CheckBox})).checked = checked;
}

void FakeWindow::SetTimerPeriod(std::string_view control, int milliseconds) {
    Control& c = Of(control, Kinds({Timer}));
    c.period = milliseconds;
    c.periods.push_back(milliseconds);
}

std::uint32_t FakeWindow::Colour(std::string_view control) const { return Of(control, Kinds({Lamp})).colour; }
void FakeWindow::SetColour(std::string_view control, std::uint32_t colour) {
    Of(control, Kinds({Lamp})).colour = colour;
}

void FakeWindow::DeleteRow(std::string_view list, int row) {
    // Only checks that the name is a list view; every list works on the same `rows`.
    Of(list, Kinds({ListView}));
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    // The deleted row's cells move to the spares for the next insert.
    spareRows_.push_back(std::move(rows[static_cast<size_t>(row)]));
    rows.erase(rows.begin() + row);
}

void FakeWindow::InsertRow(std::string_view list, int row, std::string_view title) {
    Of(list, Kinds({ListView}));
    // A row outside 0..size is taken as the end, so the row is appended.
    if (row < 0 || row > static_cast<int>(rows.size())) row = static_cast<int>(rows.size());
    if (spareRows_.empty()) {
        rows.insert(rows.begin() + row, Row(std::string(title)));
        return;
    }
    // The last spare is emptied and titled, then moved in, so its storage is reused.
    spareRows_.back().Reuse(title);
    rows.insert(rows.begin() + row, std::move(spareRows_.back()));
    spareRows_.pop_back();
}

void FakeWindow::SetCellText(std::string_view list, int row, int column, std::string_view text) {
    Of(list, Kinds({ListView}));
    // at() throws std::out_of_range for a row past the end or a column past the fifth.
    rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

std::string FakeWindow::RowTitle(std::string_view list, int row) const {
    Of(list, Kinds({ListView}));
    // A row outside the list gives an empty title.
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    return rows[static_cast<size_t>(row)][0];
}

void FakeWindow::SetToolTip(std::string_view control, std::string_view text) { Of(control, kVisible).toolTip = text; }

void FakeWindow::Delay(int milliseconds) {
    delays.push_back(milliseconds);
    // onDelay lets a test act while the program waits.
    if (onDelay) onDelay(milliseconds);
}
