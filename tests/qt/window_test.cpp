// The main window as the user sees it: its controls, their kinds, places,
// contents, lists and columns.
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

#include "interfaces/control_names.h"
#include "app/qt/lamp.h"
#include "app/qt/text.h"
#include "app/window_layout.h"
#include "control/meter_session.h"
#include "registers/register_map.h"
#include "tests/qt/program_fixture.h"

namespace {

// Fixture over ProgramTest that calls Start() before each test, so window() and program() are
// ready. Child looks up a descendant of the window by object name and type, with T defaulting to
// QWidget. Like findChild, it gives nullptr when nothing matches.
class WindowTest : public ProgramTest {
protected:
    void SetUp() override { Start(); }

    template <class T = QWidget>
    T* Child(std::string_view name) {
        return window().findChild<T*>(ToQString(name));
    }
};

// Maps each ControlKind to the Qt class that realises it. A drop-down list must be a non-editable
// QComboBox. Edit and password boxes are both QLineEdit, told apart only by echo mode, so a box
// with NoEcho or PasswordEchoOnEdit fits neither. A kind the switch does not name gives false.
bool HasKind(QObject* control, ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return qobject_cast<QLabel*>(control) != nullptr;
        case ControlKind::DropDownList: {
            auto* box = qobject_cast<QComboBox*>(control);
            return box != nullptr && !box->isEditable();
        }
        case ControlKind::Lamp:
            return qobject_cast<Lamp*>(control) != nullptr;
        case ControlKind::PushButton:
            return qobject_cast<QPushButton*>(control) != nullptr;
        case ControlKind::CheckBox:
            return qobject_cast<QCheckBox*>(control) != nullptr;
        case ControlKind::EditBox: {
            auto* box = qobject_cast<QLineEdit*>(control);
            return box != nullptr && box->echoMode() == QLineEdit::Normal;
        }
        case ControlKind::PasswordBox: {
            auto* box = qobject_cast<QLineEdit*>(control);
            return box != nullptr && box->echoMode() == QLineEdit::Password;
        }
        case ControlKind::MultiLineEditBox:
            return qobject_cast<QPlainTextEdit*>(control) != nullptr;
        case ControlKind::ListView:
            return qobject_cast<QTreeView*>(control) != nullptr;
        case ControlKind::Timer:
            return qobject_cast<QTimer*>(control) != nullptr;
        case ControlKind::SerialPort:
            return qobject_cast<QtSerialPort*>(control) != nullptr;
    }
    return false;
}

// Reads the caption or contents of the widget kinds that carry text; QAbstractButton covers both
// push buttons and check boxes. Any other widget, such as a combo box or a tree view, gives an
// empty string.
QString TextOf(QWidget* widget) {
    if (auto* w = qobject_cast<QAbstractButton*>(widget)) return w->text();
    if (auto* w = qobject_cast<QLabel*>(widget)) return w->text();
    if (auto* w = qobject_cast<QLineEdit*>(widget)) return w->text();
    if (auto* w = qobject_cast<QPlainTextEdit*>(widget)) return w->toPlainText();
    return {};
}

// Walks the layout table from WindowControls() and checks each entry against the live control.
// Every control must match its name and kind. Widgets must also match their exact geometry in
// parent coordinates, their visibility, focus policy, text and centring.
TEST_F(WindowTest, EveryControlHasItsNameKindPlaceAndContent) {
    for (const ControlLayout& entry : WindowControls()) {
        SCOPED_TRACE(std::string(entry.name));
        // The serial port is taken from program().port() rather than searched for among the
        // window's children; every other entry is found by the name in the table.
        QObject* control = entry.kind == ControlKind::SerialPort ? &program().port()
                                                                 : window().findChild<QObject*>(ToQString(entry.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), ToQString(entry.name));
        EXPECT_TRUE(HasKind(control, entry.kind));
        auto* widget = qobject_cast<QWidget*>(control);
        // Timers and the serial port are not widgets, so only their name and kind are checked.
        if (widget == nullptr) continue;
        EXPECT_EQ(widget->geometry(), QRect(entry.left, entry.top, entry.width, entry.height));
        EXPECT_EQ(widget->isVisible(), entry.visible);
        if (entry.visible) {
            // Only visible controls are held to a focus rule: labels and lamps must refuse focus,
            // and every other kind must accept some.
            const bool takesFocus = entry.kind != ControlKind::Label && entry.kind != ControlKind::Lamp;
            EXPECT_EQ(widget->focusPolicy() != Qt::NoFocus, takesFocus);
        }
        // The password box must show DevicePassword() instead of the text from the layout table.
        if (entry.kind == ControlKind::PasswordBox) {
            EXPECT_EQ(TextOf(widget), ToQString(DevicePassword()));
        } else if (entry.kind != ControlKind::DropDownList && entry.kind != ControlKind::ListView) {
            EXPECT_EQ(TextOf(widget), ToQString(entry.text));
        }
        // Centring is checked on every QLineEdit, including the hidden boxes and the password box.
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(box->alignment().testFlag(Qt::AlignHCenter), entry.centred);
        }
    }
    // At start the lamp holds colour 0 and neither timer runs.
    EXPECT_EQ(window().Colour(control::kLamp), 0u);
    EXPECT_FALSE(window().Control<QTimer>(control::kPostEditTimer).isActive());
    EXPECT_FALSE(window().Control<QTimer>(control::kAutoRefreshTimer).isActive());
}

// Hidden controls lie over visible ones; a click there must reach the visible one.
TEST_F(WindowTest, HiddenControlsStayOutOfSightAndOutOfReach) {
    // The seven controls that the window keeps hidden.
    for (std::string_view name :
         {control::kPasswordBox, control::kPasswordButton, control::kReceiveBuffer, control::kMaxTextBox,
          control::kDecimalsTextBox, control::kUnitTextBox, control::kRemarkTextBox}) {
        SCOPED_TRACE(std::string(name));
        QWidget* hidden = Child(name);
        EXPECT_FALSE(hidden->isVisible());
        // childAt at the centre of the hidden control must find another widget or nothing, and
        // never the hidden control or any child of it.
        QWidget* hit = window().childAt(hidden->geometry().center());
        EXPECT_TRUE(hit != hidden && (hit == nullptr || !hidden->isAncestorOf(hit)));
    }
    // Worked case: the password box lies over the read button, so a click at its centre lands on
    // the read button.
    EXPECT_EQ(window().childAt(Child(control::kPasswordBox)->geometry().center()), Child(control::kReadButton));
}

// The receive buffer is written on every byte; it reads back at once, and its
// widget catches up by the time the event loop has run.
TEST_F(WindowTest, HiddenBoxesReadBackExactlyWhatWasWritten) {
    // Text in the shape a reply takes in the buffer: each byte written in decimal and followed by
    // a comma.
    const std::string text = "1,3,100,0,1,";
    window().SetContent(control::kReceiveBuffer, text);
    // Content must answer from what was written at once, before the event loop has had a chance to
    // run.
    EXPECT_EQ(window().Content(control::kReceiveBuffer), text);
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QLineEdit>(control::kReceiveBuffer)->text(), ToQString(text));
    // The remark box starts out holding the built-in remark text.
    EXPECT_EQ(window().Content(control::kRemarkTextBox), BuiltInRegisterMapTexts().remark);
}

// The caption must match exactly. frameGeometry includes the window frame, so 785 by 900 at (50,
// 50) is the outer size. The icon must offer a 48 by 48 image with an alpha channel at 32 bits per
// pixel.
TEST_F(WindowTest, CaptionRectangleAndIcon) {
    EXPECT_EQ(window().windowTitle(),
              QString::fromUtf8("[Morvek]QAVN_M30517高精度库仑计仪表Modbus协议上位机控制程序v2024.05"));
    EXPECT_EQ(window().frameGeometry(), QRect(50, 50, 785, 900));
    const QIcon icon = window().windowIcon();
    ASSERT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
    const QImage image = icon.pixmap(48, 48).toImage();
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.depth(), 32);
}

// Where each control but the register list is, by name.
std::map<std::string, QRect> PlacesBesidesTheList(QtWindow& window) {
    std::map<std::string, QRect> places;
    for (const ControlLayout& entry : WindowControls()) {
        // findChild<QWidget*> gives nullptr for timers and the serial port, so they drop out along
        // with the list view. The result is compared before and after resizes to show that only
        // the list moves.
        auto* widget = window.findChild<QWidget*>(ToQString(entry.name));
        if (widget != nullptr && entry.kind != ControlKind::ListView)
            places[std::string(entry.name)] = widget->geometry();
    }
    return places;
}

TEST_F(WindowTest, OpensAtItsUsualPlaceWhenTheWorkAreaHasRoom) {
    // A 1920 by 1040 work area holds the usual 785 by 900 frame at (50, 50), so FitInto leaves the
    // window where it is.
    window().FitInto(QRect(0, 0, 1920, 1040));
    EXPECT_EQ(window().frameGeometry(), QRect(50, 50, 785, 900));
}

TEST_F(WindowTest, OpensInsideASmallWorkAreaAndTheListTakesEveryResize) {
    // The places of the other controls and of the list are taken before any fitting and serve as
    // the baseline for the whole test.
    const auto places = PlacesBesidesTheList(window());
    auto* list = Child<QTreeView>(control::kRegisterList);
    const QRect usualList = list->geometry();
    const QRect laptop(0, 0, 1366, 728);  // a 1366 x 768 screen less its task bar
    window().FitInto(laptop);
    // The new geometry is applied asynchronously, so the test waits up to 2000 ms for the frame
    // height to reach 728.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().frameGeometry().height() == 728; }, 2000))
        << window().frameGeometry().height();
    EXPECT_TRUE(laptop.contains(window().frameGeometry()));
    // All 900 - 728 = 172 pixels come off the bottom of the list, while its left edge, top and
    // width stay the same.
    EXPECT_EQ(list->geometry(), usualList.adjusted(0, 0, 0, -(900 - 728)));
    EXPECT_LE(list->geometry().bottom(), window().rect().bottom());

    // The window first grows 120 wider while shrinking 200 in height, then grows 100 taller. Each
    // time the list must take exactly that change in width and height, and every other control
    // must stay at its baseline place.
    for (const QSize change : {QSize(120, -200), QSize(0, 100)}) {
        const QSize before = window().size();
        const QRect listBefore = list->geometry();
        window().resize(before + change);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == before + change; }, 2000));
        EXPECT_EQ(list->geometry(), listBefore.adjusted(0, 0, change.width(), change.height()));
        EXPECT_EQ(PlacesBesidesTheList(window()), places);
    }
    // It shrinks no narrower than the top row, nor lower than a few rows of the list.
    window().resize(200, 100);
    // resize(200, 100) asks for less than the window allows, so the wait only needs the height to
    // come down to 300 or less.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().height() <= 300; }, 2000));
    // The width may not drop below the right edge of the read button.
    EXPECT_GE(window().width(), Child(control::kReadButton)->geometry().right());
    EXPECT_GT(list->height(), 0);
}

// One drop-down case: the control's name, every item in order, and the text shown before any
// choice is made.
struct DropDownCase {
    std::string_view name;
    QStringList items;
    QString shown;
};

// Gives the numbers 1 to count as text; a count of zero or less gives an empty list.
QStringList Counting(int count) {
    QStringList items;
    for (int i = 1; i <= count; ++i) items << QString::number(i);
    return items;
}

TEST_F(WindowTest, DropDownListsOfferTheirItemsOnly) {
    // Port numbers 1-20 and device ids 1-50 both start at "1"; the seven baud rates start at 9600.
    const DropDownCase cases[] = {
        {control::kPortNumber, Counting(20), "1"},
        {control::kDeviceId, Counting(50), "1"},
        {control::kBaudRate, {"2400", "4800", "9600", "14400", "19200", "38400", "115200"}, "9600"},
    };
    for (const DropDownCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        auto* box = Child<QComboBox>(c.name);
        QStringList items;
        // Items are read one by one, so an extra, missing or reordered item fails the list
        // comparison.
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_FALSE(box->isEditable());
    }
}

TEST_F(WindowTest, SelectingOutsideTheListLeavesNothingSelected) {
    // -1, 20 and 99 all lie outside indices 0-19 of the 20 port numbers; 20 is the first index
    // past the end.
    for (int index : {-1, 20, 99}) {
        SCOPED_TRACE(index);
        // Each case first selects index 3, so it starts from a real selection and the test checks
        // that the selection is cleared.
        window().SetSelectedIndex(control::kPortNumber, 3);
        window().SetSelectedIndex(control::kPortNumber, index);
        EXPECT_EQ(window().SelectedIndex(control::kPortNumber), -1);
        EXPECT_EQ(window().CurrentText(control::kPortNumber), "");
    }
}

TEST_F(WindowTest, RegisterListHasFiveTitledColumnsAndNoRows) {
    auto* list = Child<QTreeView>(control::kRegisterList);
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->rowCount(), 0);
    const QString titles[] = {"10进制结果", "所对应数值", "16进制结果", "数据地址位", "数据备注项"};
    const int widths[] = {75, 80, 80, 80, 450};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft};
    // The list starts with five columns and no rows; one row is inserted only so that each
    // column's cell alignment and edit flag can be read.
    window().InsertRow(control::kRegisterList, 0, "00001");
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_EQ(list->header()->sectionSize(column), widths[column]);
        const QModelIndex cell = model->index(0, column);
        const auto alignment = cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Only the horizontal bits are compared, so any vertical alignment the cells carry is
        // ignored.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, alignments[column]);
        // Only the first column may be edited in place.
        EXPECT_EQ(model->flags(cell).testFlag(Qt::ItemIsEditable), column == 0);
    }
    // No expand decoration is drawn, so rows sit flat as in a plain list.
    EXPECT_FALSE(list->rootIsDecorated());
}

TEST_F(WindowTest, PortLabelIsBoldSixteenPixelsInAChineseFace) {
    const QFont font = Child<QLabel>(control::kPortLabel)->font();
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_EQ(font.pixelSize(), 16);
    // QFontInfo gives the family actually resolved, and it must be one the font database lists for
    // Simplified Chinese. The device id label is checked as not bold, so the bold weight cannot be
    // a window-wide default.
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(QFontInfo(font).family()));
    EXPECT_NE(Child<QLabel>(control::kDeviceIdLabel)->font().weight(), QFont::Bold);
}

// "每隔[3]秒自动刷新数据": none of the caption lies under the interval box, the
// caption goes on at both sides of it, and its end is not cut off.
TEST_F(WindowTest, IntervalBoxSitsInTheGapOfTheCheckBoxCaption) {
    auto* box = Child<QCheckBox>(control::kAutoRefreshBox);
    QWidget* interval = Child(control::kIntervalBox);
    // The run of spaces in the caption makes the gap that the interval box covers.
    EXPECT_EQ(box->text(), QString::fromUtf8("每隔     秒自动刷新数据"));
    const QImage caption = box->grab().toImage();
    // Any pixel darker than mid-gray (qGray below 128) counts as ink. x is shifted by box->x()
    // into the grabbed image, whose columns start at the box's left edge.
    const auto inkBetween = [&](int left, int right) {  // window coordinates, both included
        for (int x = left; x <= right; ++x) {
            for (int y = 0; y < caption.height(); ++y) {
                if (qGray(caption.pixel(x - box->x(), y)) < 128) return true;
            }
        }
        return false;
    };
    const QRect under = interval->geometry();
    // No part of the caption may show under the interval box.
    EXPECT_FALSE(inkBetween(under.left(), under.right()));
    EXPECT_TRUE(inkBetween(under.left() - 6, under.left() - 1));    // 隔
    EXPECT_TRUE(inkBetween(under.right() + 1, under.right() + 8));  // 秒
    // The last two columns inside the box must be clear, so the caption ends before the box does.
    EXPECT_FALSE(inkBetween(box->geometry().right() - 1, box->geometry().right()));
    EXPECT_EQ(window().childAt(under.center()), interval);  // drawn above the check box
}

TEST_F(WindowTest, LampPaintsTheColourItHolds) {
    // Colours are held as 0x00BBGGRR. For 0x00123456 the centre pixel must be red 0x56, green 0x34
    // and blue 0x12, as the shifts below take the value apart.
    for (std::uint32_t colour : {LampGreen, LampRed, LampGray, std::uint32_t{0x00123456}}) {
        SCOPED_TRACE(colour);
        window().SetColour(control::kLamp, colour);
        // Colour must read back exactly the value that was set.
        EXPECT_EQ(window().Colour(control::kLamp), colour);
        const QImage image = Child(control::kLamp)->grab().toImage();
        const QColor centre = image.pixelColor(image.rect().center());
        EXPECT_EQ(centre, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    }
}

TEST_F(WindowTest, TimerPeriodZeroStopsAnyOtherRestarts) {
    auto& timer = window().Control<QTimer>(control::kAutoRefreshTimer);
    // A nonzero period starts the timer with that interval, and a period of 0 stops it.
    window().SetTimerPeriod(control::kAutoRefreshTimer, 60000);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 60000);
    window().SetTimerPeriod(control::kAutoRefreshTimer, 0);
    EXPECT_FALSE(timer.isActive());
}

}  // namespace
