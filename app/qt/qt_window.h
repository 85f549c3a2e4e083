#pragma once
// The main window on Qt Widgets, built from the layout table. Each control's
// object name is its name, and the logic reaches it by that name.
#include <QWidget>
#include <map>
#include <string>

#include "interfaces/window.h"
#include "app/window_layout.h"

class RegisterRows;
class RegisterListView;

class QtWindow : public QWidget, public Window {
    Q_OBJECT
public:
    QtWindow();

    // The control named `name` as a T, for binding its events.
    template <class T>
    T& Control(std::string_view name) const {
        T* control = qobject_cast<T*>(Find(name));
        if (control == nullptr) Fail(name);
        return *control;
    }
    RegisterListView& RegisterList() const { return *list_; }
    // Opens at the usual place and size when the screen's work area has
    // room for it, else inside the work area.
    void FitInto(const QRect& workArea);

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

protected:
    void showEvent(QShowEvent* event) override;
    // The register list takes the change of size; the other controls stay.
    void resizeEvent(QResizeEvent* event) override;

private:
    QObject* Find(std::string_view name) const;
    RegisterRows& Rows(std::string_view list) const;
    [[noreturn]] static void Fail(std::string_view name);

    void CatchUpHiddenBoxesLater();
    QMargins FrameMargins() const;

    std::map<std::string, QObject*, std::less<>> controls_;
    // The hidden edit boxes are the logic's storage, written on every
    // received byte. Their texts live here; the widgets, which nobody sees,
    // catch up once the handler has returned, so no text is laid out byte by
    // byte.
    struct StoredText {
        std::string text;
        bool widgetBehind = false;
    };
    std::map<std::string, StoredText, std::less<>> hiddenTexts_;
    bool catchUpPosted_ = false;
    RegisterRows* rows_ = nullptr;
    RegisterListView* list_ = nullptr;
    QSize outerSize_{kWindowRect.width, kWindowRect.height};  // frame included
};
