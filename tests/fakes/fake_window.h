#pragma once
// In-memory window: each control's state kept by name, starting as the main
// window's layout gives it; delays and timer periods are recorded. Like the
// real windows, it aborts on a name outside the layout or an operation that
// the control's kind lacks.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/window.h"
#include "app/window_layout.h"

class FakeWindow : public Window {
public:
    struct Control {
        ControlKind kind = ControlKind::Label;
        std::string text;  // caption or content
        std::vector<std::string> items;
        int selected = -1;
        bool checked = false;
        int period = 0;
        std::vector<int> periods;  // every period written, in order
        std::uint32_t colour = 0;
        std::string toolTip;
    };
    // A row of five cells. The cells live on the heap so that inserting and
    // deleting rows, as every reply does 50 times, moves only pointers; a
    // move swaps them, which spares the shifts in between a check for cells
    // to free at every step.
    class Row {
    public:
        explicit Row(std::string title) : cells_(std::make_unique<Cells>()) { (*cells_)[0] = std::move(title); }
        Row(const Row& other) : cells_(std::make_unique<Cells>(*other.cells_)) {}
        Row(Row&&) noexcept = default;
        Row& operator=(const Row& other) { return *this = Row(other); }
        Row& operator=(Row&& other) noexcept {
            cells_.swap(other.cells_);
            return *this;
        }
        std::string& operator[](size_t column) { return (*cells_)[column]; }
        const std::string& operator[](size_t column) const { return (*cells_)[column]; }
        std::string& at(size_t column) { return cells_->at(column); }
        const std::string& at(size_t column) const { return cells_->at(column); }
        bool operator==(const Row& other) const { return *cells_ == *other.cells_; }
        // Empties the cells, keeping their storage, and sets the title.
        void Reuse(std::string_view title) {
            for (std::string& cell : *cells_) cell.clear();
            (*cells_)[0] = title;
        }

    private:
        using Cells = std::array<std::string, 5>;
        std::unique_ptr<Cells> cells_;
    };

    FakeWindow();

    // Control kinds as a set, a bit each.
    using KindSet = std::uint32_t;
    static constexpr KindSet Kinds(std::initializer_list<ControlKind> kinds) {
        KindSet set = 0;
        for (ControlKind kind : kinds) set |= KindSet{1} << static_cast<int>(kind);
        return set;
    }

    std::string Caption(std::string_view control) const override;
    void SetCaption(std::string_view control, std::string_view text) override;
    std::string CurrentText(std::string_view control) const override;
    int SelectedIndex(std::string_view control) const override;
    void SetSelectedIndex(std::string_view control, int index) override;
    std::string Content(std::string_view control) const override;
    void SetContent(std::string_view control, std::string_view text) override;
    void AppendContent(std::string_view control, std::string_view text) override;
    bool Checked(std::string_view control) const override;
    void SetChecked(std::string_view control, bool checked) override;
    void SetTimerPeriod(std::string_view control, int milliseconds) override;
    std::uint32_t Colour(std::string_view control) const override;
    void SetColour(std::string_view control, std::uint32_t colour) override;
    void DeleteRow(std::string_view list, int row) override;
    void InsertRow(std::string_view list, int row, std::string_view title) override;
    void SetCellText(std::string_view list, int row, int column, std::string_view text) override;
    std::string RowTitle(std::string_view list, int row) const override;
    void SetToolTip(std::string_view control, std::string_view text) override;
    void Delay(int milliseconds) override;
    void EnableVisualStyles() override { visualStyles = true; }

    // Test access; any kind.
    Control& At(std::string_view name);
    const Control& At(std::string_view name) const;
    int Period(std::string_view timer) const { return At(timer).period; }
    // What the user sees as the register list.
    std::vector<Row> rows;
    std::vector<int> delays;
    std::function<void(int)> onDelay;  // runs inside Delay, e.g. to count what happened
    bool visualStyles = false;

private:
    // The names are short and differ in their length or last bytes, so those
    // hash them well, several times faster than hashing every byte; every
    // lookup still compares the whole name.
    static size_t NameHash(std::string_view name) {
        std::uint64_t tail = 0;
        const size_t n = name.size() < sizeof tail ? name.size() : sizeof tail;
        std::memcpy(&tail, name.data() + name.size() - n, n);
        return static_cast<size_t>(((tail ^ name.size()) * 0x9E3779B97F4A7C15ULL) >> 29);
    }
    // The control, which must be of one of `kinds`.
    Control& Of(std::string_view name, KindSet kinds);
    const Control& Of(std::string_view name, KindSet kinds) const;

    // Open addressing in a table of a power of two slots, a few times more
    // than the controls: a lookup is mostly a hash, a mask and one comparison
    // (a reply makes 600 of them). The names are apart from the controls, so
    // the lookups keep to a few cache lines. An empty name marks a free slot.
    std::vector<std::string_view> names_;  // the layout's own, which live as long as the program
    std::vector<Control> controls_;        // at the same slot as their names
    std::vector<Row> spareRows_;           // deleted rows, reused by the next inserts
};
