#pragma once
// The main window's controls as real Win32 controls, built from the layout
// table and addressed by name. Events are bound elsewhere (main_frame.h).
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "interfaces/window.h"
#include "app/window_layout.h"

class MainWindow final : public Window {
public:
    MainWindow() = default;
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates every control of the layout table inside `frame`, in reading
    // order (which Tab follows), at the frame's DPI.
    void BuildControls(HWND frame);
    // Scales every control and font to the new DPI and lays them out again.
    void SetDpi(UINT dpi);
    UINT Dpi() const { return dpi_; }
    // Places the controls for the frame's present size: the register list
    // takes what the frame has grown or shrunk from its usual size.
    void FitToFrame();

    // The control with this child id or timer id; "" when there is none.
    std::string_view NameOf(UINT_PTR id) const;
    HWND Handle(std::string_view control) const;
    // True while the logic inserts, deletes or fills rows of the list.
    bool ChangingRows() const { return changingRows_; }
    void DrawLamp(const DRAWITEMSTRUCT& item) const;
    // Puts an accepted title edit in place before the logic hears of it.
    void StoreTitle(std::string_view list, int row, const wchar_t* title);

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
    void EnableVisualStyles() override;

private:
    struct Control {
        ControlKind kind;
        UINT_PTR id;
        HWND handle;  // none for timers and the serial port
    };
    // A row that the logic deletes and inserts again keeps its selection and
    // focus, and the list its scroll position.
    struct KeptRow {
        int row = -1;
        UINT state = 0;
        int topIndex = 0;
    };
    const Control& At(std::string_view name) const;
    HWND Create(const ControlLayout& entry, UINT_PTR id);
    void MakeFonts();
    void LayOutIntervalGap();
    void SetListText(HWND list, int row, int column, const std::wstring& text);

    HWND frame_ = nullptr;
    HWND toolTip_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    std::map<std::string, Control, std::less<>> controls_;
    std::map<std::string, std::uint32_t, std::less<>> colours_;
    std::set<HWND> tools_;
    bool changingRows_ = false;
    KeptRow kept_;
    UINT dpi_ = 96;
};
