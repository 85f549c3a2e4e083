/*
 * Builds the main window from the layout table and answers the logic's Window calls by control
 * name. The constructor turns each table entry into a widget or a timer and files it in controls_
 * under its name. It also copies the text of each hidden edit box into hiddenTexts_. The accessors
 * look controls up by name and abort through Fail when a name or kind does not match. Writes to
 * hidden boxes go to the stored text and reach the widgets in one queued pass. Sizes are kept as
 * outer sizes with the frame included, so the frame margins are taken off once the window is shown
 * and added back when the register list is stretched.
 */
#include "app/qt/qt_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "interfaces/control_names.h"
#include "app/qt/gap_check_box.h"
#include "app/qt/lamp.h"
#include "app/qt/meter_icon.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "app/qt/trend_menu.h"
#include "app/window_layout.h"

namespace {

// The controls were laid out for a 12-pixel font.
constexpr int kFontPixels = 12;

// Where the row of controls at the top ends: the narrowest the window gets.
int TopRowWidth() {
    // Hidden controls do not count. For example, a visible control at left 400 with width 80 gives
    // 480, unless another visible control reaches further.
    int right = 0;
    for (const ControlLayout& entry : WindowControls()) {
        if (entry.visible) right = std::max(right, entry.left + entry.width);
    }
    return right;
}

// Bold, 16 pixels, in a face that has the Simplified Chinese (GB2312) glyphs.
QFont BoldLabelFont(QFont font) {
    // When no installed family supports Simplified Chinese, the label keeps its own family and
    // only the weight and size change.
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!chinese.isEmpty()) font.setFamilies({chinese.first()});
    font.setWeight(QFont::Bold);
    font.setPixelSize(16);
    return font;
}

// Makes the widget for one table entry, parented to the window so Qt deletes it with the window.
// ListView, Timer and SerialPort entries get nullptr here, because the constructor builds or skips
// those itself.
QWidget* CreateWidget(const ControlLayout& entry, QWidget& parent) {
    const QString text = ToQString(entry.text);
    switch (entry.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, &parent);
            if (entry.name == kBoldLabel) label->setFont(BoldLabelFont(label->font()));
            return label;
        }
        case ControlKind::DropDownList: {
            auto* box = new QComboBox(&parent);
            for (const std::string& item : ListItems(entry.name)) box->addItem(ToQString(item));
            // Set after all the items are added, so the index refers to them.
            box->setCurrentIndex(InitialSelection(entry.name));
            return box;
        }
        case ControlKind::Lamp:
            return new Lamp(&parent);
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, &parent);
            button->setAutoDefault(false);
            return button;
        }
        case ControlKind::CheckBox:
            return new GapCheckBox(text, &parent);
        case ControlKind::EditBox: {
            auto* box = new QLineEdit(text, &parent);
            if (entry.centred) box->setAlignment(Qt::AlignCenter);
            return box;
        }
        case ControlKind::PasswordBox: {
            // The password box opens filled with the device password, not with the entry's text.
            auto* box = new QLineEdit(ToQString(DevicePassword()), &parent);
            box->setEchoMode(QLineEdit::Password);
            if (entry.centred) box->setAlignment(Qt::AlignCenter);
            return box;
        }
        case ControlKind::MultiLineEditBox:
            return new QPlainTextEdit(text, &parent);
        case ControlKind::ListView:
        case ControlKind::Timer:
        case ControlKind::SerialPort:
            break;
    }
    return nullptr;
}

// Reads the text of the four widget kinds that carry text. Any other control aborts through
// qFatal, which does not return.
QString Text(const QObject& control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    if (auto* line = qobject_cast<const QLineEdit*>(&control)) return line->text();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(&control)) return box->toPlainText();
    qFatal("control %s has no text", qPrintable(control.objectName()));
}

// Each branch returns the setter's void result, so only the first matching kind is written.
void SetText(QObject& control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->setText(text);
    if (auto* label = qobject_cast<QLabel*>(&control)) return label->setText(text);
    if (auto* line = qobject_cast<QLineEdit*>(&control)) return line->setText(text);
    if (auto* box = qobject_cast<QPlainTextEdit*>(&control)) return box->setPlainText(text);
    qFatal("control %s has no text", qPrintable(control.objectName()));
}

}  // namespace

QtWindow::QtWindow() {
    setWindowTitle(ToQString(kWindowCaption));
    setWindowIcon(MeterIcon());
    QFont windowFont = font();
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);

    // Must exist before the loop, because the ListView entry builds its view on these rows.
    rows_ = new RegisterRows(this);
    for (const ControlLayout& entry : WindowControls()) {
        QObject* control = nullptr;
        if (entry.kind == ControlKind::Timer) {
            control = new QTimer(this);
        } else if (entry.kind == ControlKind::SerialPort) {
            continue;  // the port is a component of its own (QtSerialPort)
        } else {
            QWidget* widget = nullptr;
            if (entry.kind == ControlKind::ListView) {
                // Kept in list_ so that resizeEvent can stretch the view.
                widget = list_ = new RegisterListView(*rows_, this);
            } else {
                widget = CreateWidget(entry, *this);
            }
            // Table positions are absolute pixels in the client area; later resizes move only the
            // register list.
            widget->setGeometry(entry.left, entry.top, entry.width, entry.height);
            if (!entry.visible) {
                widget->hide();
                if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
                    // The widget's initial text seeds the store, so Content returns it before any
                    // write. For the password box this is the device password.
                    hiddenTexts_.emplace(std::string(entry.name), StoredText{ToUtf8(Text(*widget))});
                }
            }
            control = widget;
        }
        // The object name lets qFatal messages name the control.
        control->setObjectName(ToQString(entry.name));
        // With a duplicate name, std::map::emplace keeps the first control and ignores the later
        // one.
        controls_.emplace(std::string(entry.name), control);
    }

    // Runs after the loop because both named controls must already be in controls_; Control aborts
    // if either is missing or of another kind.
    Control<GapCheckBox>(control::kAutoRefreshBox).LeaveGapFor(Control<QWidget>(control::kIntervalBox));
    InstallTrendWindow(*this);
    move(kWindowRect.left, kWindowRect.top);  // a window's position includes its frame
    // outerSize_ still holds the frame-inclusive default here; showEvent takes the frame off once
    // it is known.
    resize(outerSize_);
    // The minimum width is the top row's, so no top control is cut off.
    setMinimumSize(TopRowWidth(), kSmallestWindowHeight);
}

void QtWindow::FitInto(const QRect& workArea) {
    const WindowRect place =
        FitInWorkArea(kWindowRect, {workArea.x(), workArea.y(), workArea.width(), workArea.height()});
    // The minimums are capped by the work area so that a small screen can still hold the window.
    // For example, a work area 480 pixels wide with a top row of 600 gives a minimum width of 480.
    setMinimumSize(std::min(TopRowWidth(), workArea.width()), std::min(kSmallestWindowHeight, workArea.height()));
    // Stored as an outer size so that showEvent can redo the subtraction with the real frame.
    outerSize_ = QSize(place.width, place.height);
    move(place.left, place.top);
    // Before a native window exists the margins are zero, so the client size equals the outer size
    // until showEvent corrects it.
    resize(outerSize_.shrunkBy(FrameMargins()));
}

QMargins QtWindow::FrameMargins() const {
    // Without a native window there is no frame to measure, so the margins are zero.
    return windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
}

// The rectangle is the outer one; the frame is known once the window is shown.
void QtWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resize(outerSize_.shrunkBy(FrameMargins()));
}

void QtWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Growth is the outer size beyond the table's window size. For example, an outer width of 900
    // against a table width of 800 widens the list by 100.
    const QSize growth = size().grownBy(FrameMargins()) - QSize(kWindowRect.width, kWindowRect.height);
    for (const ControlLayout& entry : WindowControls()) {
        if (entry.kind != ControlKind::ListView) continue;
        // Clamped at zero, so a window smaller than the table never gives the list a negative
        // size.
        list_->setGeometry(entry.left, entry.top, std::max(0, entry.width + growth.width()),
                           std::max(0, entry.height + growth.height()));
    }
}

QObject* QtWindow::Find(std::string_view name) const {
    // std::less<> lets the string_view look up the map without building a std::string.
    const auto it = controls_.find(name);
    // Fail never returns, so it->second is never read for a missing name.
    if (it == controls_.end()) Fail(name);
    return it->second;
}

RegisterRows& QtWindow::Rows(std::string_view list) const {
    // Only the register list has rows; any other name aborts.
    if (list != control::kRegisterList) Fail(list);
    return *rows_;
}

void QtWindow::Fail(std::string_view name) {
    // %.*s with the size prints the view without needing a terminating zero.
    qFatal("the window has no control %.*s of the kind asked for", static_cast<int>(name.size()), name.data());
}

std::string QtWindow::Caption(std::string_view control) const { return ToUtf8(Text(*Find(control))); }

void QtWindow::SetCaption(std::string_view control, std::string_view text) { SetText(*Find(control), ToQString(text)); }

std::string QtWindow::CurrentText(std::string_view control) const {
    return ToUtf8(Control<QComboBox>(control).currentText());
}

int QtWindow::SelectedIndex(std::string_view control) const { return Control<QComboBox>(control).currentIndex(); }

void QtWindow::SetSelectedIndex(std::string_view control, int index) {
    auto& box = Control<QComboBox>(control);
    // Indices that are negative or past the end clear the selection. For example, index 5 on a
    // list of 3 items sets -1.
    box.setCurrentIndex(index >= 0 && index < box.count() ? index : -1);
}

std::string QtWindow::Content(std::string_view control) const {
    // Hidden boxes answer from the stored text, which runs ahead of their widgets until the queued
    // catch-up has run.
    const auto hidden = hiddenTexts_.find(control);
    if (hidden != hiddenTexts_.end()) return hidden->second.text;
    return ToUtf8(Text(*Find(control)));
}

void QtWindow::SetContent(std::string_view control, std::string_view text) {
    const auto hidden = hiddenTexts_.find(control);
    if (hidden == hiddenTexts_.end()) return SetText(*Find(control), ToQString(text));
    hidden->second.text = text;
    // The widget is marked as behind and one catch-up is queued, so many writes within one handler
    // cost a single setText per box.
    hidden->second.widgetBehind = true;
    CatchUpHiddenBoxesLater();
}

void QtWindow::AppendContent(std::string_view control, std::string_view text) {
    const auto hidden = hiddenTexts_.find(control);
    // A shown box is read back and rewritten whole with the text appended.
    if (hidden == hiddenTexts_.end()) return SetText(*Find(control), Text(*Find(control)) + ToQString(text));
    hidden->second.text += text;
    hidden->second.widgetBehind = true;
    CatchUpHiddenBoxesLater();
}

void QtWindow::CatchUpHiddenBoxesLater() {
    // catchUpPosted_ keeps at most one catch-up queued at a time.
    if (catchUpPosted_) return;
    catchUpPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the loop, so a write after this point queues a new pass.
            catchUpPosted_ = false;
            for (auto& [name, stored] : hiddenTexts_) {
                if (!stored.widgetBehind) continue;
                stored.widgetBehind = false;
                SetText(*Find(name), ToQString(stored.text));
            }
        },
        Qt::QueuedConnection);
}

bool QtWindow::Checked(std::string_view control) const { return Control<QCheckBox>(control).isChecked(); }

// Quiet: the box's event is for the user's toggles, which are bound to its
// toggled signal so that a toggle by keyboard or accessibility counts too.
void QtWindow::SetChecked(std::string_view control, bool checked) {
    auto& box = Control<QCheckBox>(control);
    // Signals stay blocked until quiet leaves scope at the end of the function.
    const QSignalBlocker quiet(box);
    box.setChecked(checked);
}

void QtWindow::SetTimerPeriod(std::string_view control, int milliseconds) {
    auto& timer = Control<QTimer>(control);
    // A positive period starts or restarts the timer; zero or a negative period stops it.
    if (milliseconds > 0) {
        timer.start(milliseconds);
    } else {
        timer.stop();
    }
}

std::uint32_t QtWindow::Colour(std::string_view control) const { return Control<Lamp>(control).Colour(); }

void QtWindow::SetColour(std::string_view control, std::uint32_t colour) { Control<Lamp>(control).SetColour(colour); }

void QtWindow::DeleteRow(std::string_view list, int row) { Rows(list).DeleteRow(row); }

void QtWindow::InsertRow(std::string_view list, int row, std::string_view title) {
    Rows(list).InsertRow(row, ToQString(title));
}

void QtWindow::SetCellText(std::string_view list, int row, int column, std::string_view text) {
    Rows(list).SetCell(row, column, ToQString(text));
}

std::string QtWindow::RowTitle(std::string_view list, int row) const { return ToUtf8(Rows(list).Title(row)); }

void QtWindow::SetToolTip(std::string_view control, std::string_view text) {
    Control<QWidget>(control).setToolTip(ToQString(text));
}

// Holds the thread: bytes that arrive meanwhile wait in the port's buffer and
// are handled afterwards, in order.
void QtWindow::Delay(int milliseconds) {
    // Zero or negative delays return at once.
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// Qt widgets always draw in the platform's themed style; there is nothing to switch on.
void QtWindow::EnableVisualStyles() {}
