#include "tests/fakes/fake_window.h"

#include <cstdint>
#include <stdexcept>

#include "interfaces/control_names.h"
#include "app/window_layout.h"

FakeWindow::FakeWindow() {
    for (const ControlLayout& entry : WindowControls()) {
        Control c;
        c.text = entry.kind == ControlKind::PasswordBox ? DevicePassword() : std::string(entry.text);
        c.items = ListItems(entry.name);
        if (!c.items.empty()) c.selected = InitialSelection(entry.name);
        controls_.emplace(std::string(entry.name), std::move(c));
    }
}

FakeWindow::Control& FakeWindow::At(std::string_view name) {
    auto& cached = recent_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 4) % recent_.size()];
    if (cached.first.data() == name.data() && cached.first.size() == name.size()) return *cached.second;
    auto it = controls_.find(name);
    if (it == controls_.end()) throw std::out_of_range("no control named " + std::string(name));
    cached = {name, &it->second};
    return it->second;
}

const FakeWindow::Control& FakeWindow::At(std::string_view name) const {
    return const_cast<FakeWindow*>(this)->At(name);
}

std::string FakeWindow::Caption(std::string_view control) const { return At(control).text; }
void FakeWindow::SetCaption(std::string_view control, std::string_view text) { At(control).text = text; }

std::string FakeWindow::CurrentText(std::string_view control) const {
    const Control& c = At(control);
    return c.selected >= 0 ? c.items.at(static_cast<size_t>(c.selected)) : std::string();
}

int FakeWindow::SelectedIndex(std::string_view control) const { return At(control).selected; }

void FakeWindow::SetSelectedIndex(std::string_view control, int index) {
    Control& c = At(control);
    c.selected = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

std::string FakeWindow::Content(std::string_view control) const { return At(control).text; }
void FakeWindow::SetContent(std::string_view control, std::string_view text) { At(control).text = text; }
bool FakeWindow::Checked(std::string_view control) const { return At(control).checked; }
void FakeWindow::SetChecked(std::string_view control, bool checked) { At(control).checked = checked; }

void FakeWindow::SetTimerPeriod(std::string_view control, int milliseconds) {
    Control& c = At(control);
    c.period = milliseconds;
    c.periods.push_back(milliseconds);
}

std::uint32_t FakeWindow::Colour(std::string_view control) const { return At(control).colour; }
void FakeWindow::SetColour(std::string_view control, std::uint32_t colour) { At(control).colour = colour; }

void FakeWindow::DeleteRow(std::string_view list, int row) {
    At(list);
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    spareRows_.push_back(std::move(rows[static_cast<size_t>(row)]));
    rows.erase(rows.begin() + row);
}

void FakeWindow::InsertRow(std::string_view list, int row, std::string_view title) {
    At(list);
    if (row < 0 || row > static_cast<int>(rows.size())) row = static_cast<int>(rows.size());
    if (spareRows_.empty()) {
        rows.insert(rows.begin() + row, Row(std::string(title)));
        return;
    }
    spareRows_.back().Reuse(title);
    rows.insert(rows.begin() + row, std::move(spareRows_.back()));
    spareRows_.pop_back();
}

void FakeWindow::SetCellText(std::string_view list, int row, int column, std::string_view text) {
    At(list);
    rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)) = text;
}

std::string FakeWindow::RowTitle(std::string_view list, int row) const {
    At(list);
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    return rows[static_cast<size_t>(row)][0];
}

void FakeWindow::SetToolTip(std::string_view control, std::string_view text) { At(control).toolTip = text; }

void FakeWindow::Delay(int milliseconds) {
    delays.push_back(milliseconds);
    if (onDelay) onDelay(milliseconds);
}
