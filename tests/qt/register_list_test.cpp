// The register list: rebuilding its rows as the logic does on every reply,
// and the events of editing a row's title.
#include <QFontMetrics>
#include <QLineEdit>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

#include "interfaces/control_names.h"
#include "app/qt/qt_window.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"

namespace {

constexpr std::string_view kList = control::kRegisterList;

class RegisterListTest : public testing::Test {
protected:
    void SetUp() override {
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // What the decoding does with each reply: every row deleted and inserted
    // again at its place, then its other cells filled.
    void Rebuild(int generation) {
        for (int row = 0; row < 50; ++row) {
            window_.DeleteRow(kList, row);
            window_.InsertRow(kList, row, TitleOf(generation, row));
            for (int column = 1; column < 5; ++column) {
                window_.SetCellText(kList, row, column,
                                    "g" + std::to_string(generation) + "c" + std::to_string(column));
            }
        }
    }
    static std::string TitleOf(int generation, int row) { return std::to_string(generation * 1000 + row); }

    RegisterListView& view() { return window_.RegisterList(); }
    QAbstractItemModel& model() { return *view().model(); }

    QtWindow window_;
};

TEST_F(RegisterListTest, RebuildingKeepsSelectionScrollAndCurrentRowQuietly) {
    view().resize(view().width(), 300);  // all 50 rows fit in the full height
    Rebuild(1);
    QCoreApplication::processEvents();
    view().setCurrentIndex(model().index(30, 0));
    view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    const int scroll = view().verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    QSignalSpy currentEvents(&view(), &RegisterListView::currentItemChanged);
    QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);

    Rebuild(2);
    QCoreApplication::processEvents();

    EXPECT_EQ(currentEvents.count(), 0);
    EXPECT_EQ(removed.count() + inserted.count(), 0);  // nothing for the view to lay out again
    EXPECT_EQ(view().currentIndex().row(), 30);
    ASSERT_EQ(view().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view().selectionModel()->selectedRows().first().row(), 30);
    EXPECT_EQ(view().verticalScrollBar()->value(), scroll);
    EXPECT_EQ(model().rowCount(), 50);
    EXPECT_EQ(model().index(30, 0).data().toString(), "2030");
    EXPECT_EQ(model().index(30, 4).data().toString(), "g2c4");
}

// A reply repaints only the cells whose texts moved.
// The darkest grey level (0 black, 255 white) of a cell as the view paints it now.
int DarkestIn(RegisterListView& view, int row, int column) {
    const QImage picture = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(row, column)).adjusted(2, 2, -2, -2);
    int darkest = 255;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) darkest = std::min(darkest, qGray(picture.pixel(x, y)));
    }
    return darkest;
}

// A cell's picture as the view paints it.
QImage CellPicture(RegisterListView& view, int row, int column) {
    return view.viewport()->grab(view.visualRect(view.model()->index(row, column))).toImage();
}

// Short plain texts are drawn without being measured first; one too wide for
// its cell must still end in an ellipsis, also when its letters are wider than
// most: the fewest W's that are wider than the column, in whatever font the
// machine gives the list.
TEST_F(RegisterListTest, TextTooWideForItsCellEndsInAnEllipsis) {
    Rebuild(1);
    const QFontMetrics metrics(view().font());
    QString justTooWide;
    while (metrics.horizontalAdvance(justTooWide) <= view().columnWidth(2)) justTooWide += QLatin1Char('W');
    for (const QString& wide : {QStringLiteral("12345678901234567890"), justTooWide}) {
        window_.SetCellText(kList, 5, 2, ToUtf8(wide));
        QCoreApplication::processEvents();
        const QImage shown = CellPicture(view(), 5, 2);
        bool elided = false;
        for (qsizetype kept = 0; kept < wide.size() && !elided; ++kept) {
            window_.SetCellText(kList, 6, 2, ToUtf8(wide.left(kept) + QChar(0x2026)));
            QCoreApplication::processEvents();
            elided = CellPicture(view(), 6, 2) == shown;
        }
        EXPECT_TRUE(elided) << ToUtf8(wide);
    }
}

TEST_F(RegisterListTest, StaleRowsArePaintedGreyUntilTheyAreCurrentAgain) {
    bool stale = false;
    view().AskStaleness([&stale] { return stale; });
    Rebuild(1);
    QCoreApplication::processEvents();
    const int current = DarkestIn(view(), 3, 1);
    const int grey = qGray(view().palette().color(QPalette::Disabled, QPalette::Text).rgb());
    ASSERT_LT(current + 40, grey) << "the style's disabled text must differ from its text";

    stale = true;
    view().RepaintWhenStalenessChanges();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view().PaintedStale());
    EXPECT_GE(DarkestIn(view(), 3, 1), grey - 10);

    stale = false;  // a good reply, with the same values: no cell reads differently
    Rebuild(1);
    view().RepaintWhenStalenessChanges();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view().PaintedStale());
    EXPECT_EQ(DarkestIn(view(), 3, 1), current);
}

TEST_F(RegisterListTest, RebuildReportsOnlyCellsThatReadDifferently) {
    Rebuild(1);
    QCoreApplication::processEvents();
    QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
    Rebuild(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    Rebuild(1);
    window_.SetCellText(kList, 12, 1, "moved");
    window_.DeleteRow(kList, 40);
    window_.InsertRow(kList, 40, "changed title");
    QCoreApplication::processEvents();
    std::vector<std::pair<int, int>> cells;
    for (const QList<QVariant>& signal : changed) {
        const QModelIndex first = signal[0].toModelIndex();
        EXPECT_EQ(signal[1].toModelIndex(), first);
        cells.emplace_back(first.row(), first.column());
    }
    // Row 40 was inserted anew: its title changed and its other cells are empty now.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{12, 1}, {40, 0}, {40, 1}, {40, 2}, {40, 3}, {40, 4}}));
    EXPECT_EQ(model().index(40, 1).data().toString(), "");  // an inserted row starts with empty cells
}

// Rows that the logic deletes or inserts for real raise no current-item event either.
TEST_F(RegisterListTest, RemovingTheCurrentRowRaisesNoCurrentItemEvent) {
    Rebuild(1);
    view().setCurrentIndex(model().index(3, 0));
    QSignalSpy currentEvents(&view(), &RegisterListView::currentItemChanged);
    window_.DeleteRow(kList, 3);
    window_.InsertRow(kList, 0, "new");
    QCoreApplication::processEvents();
    EXPECT_EQ(currentEvents.count(), 0);
    EXPECT_EQ(model().rowCount(), 50);
}

struct RowOp {
    enum { Delete, Insert, SetCell } kind;
    int row;
    std::string text;
};

// Whatever the sequence, the rows read back as a plain list would have them.
TEST_F(RegisterListTest, RowOperationsActLikeAPlainList) {
    using Ops = std::vector<RowOp>;
    const Ops sequences[] = {
        {{RowOp::Delete, 1, ""}, {RowOp::Insert, 1, "x"}},
        {{RowOp::Delete, 1, ""}},                            // left deleted
        {{RowOp::Delete, 1, ""}, {RowOp::SetCell, 1, "c"}},  // the next row moved up
        {{RowOp::Delete, 0, ""}, {RowOp::Delete, 0, ""}},
        {{RowOp::Delete, 1, ""}, {RowOp::Insert, 2, "x"}},
        {{RowOp::Delete, 7, ""}, {RowOp::Insert, 7, "x"}},  // no row 7: a plain insert
        {{RowOp::Insert, 99, "end"}, {RowOp::Delete, -1, ""}},
        {{RowOp::Delete, 2, ""}, {RowOp::Insert, 2, "x"}, {RowOp::Delete, 2, ""}},
    };
    for (const Ops& ops : sequences) {
        SCOPED_TRACE(ops.size());
        std::vector<std::array<std::string, 2>> expected;  // title, cell 1
        while (model().rowCount() > 0) {
            window_.DeleteRow(kList, 0);
            QCoreApplication::processEvents();
        }
        for (const char* title : {"a", "b", "c"}) {
            window_.InsertRow(kList, static_cast<int>(expected.size()), title);
            expected.push_back({title, ""});
        }
        for (const RowOp& op : ops) {
            const int size = static_cast<int>(expected.size());
            switch (op.kind) {
                case RowOp::Delete:
                    window_.DeleteRow(kList, op.row);
                    if (op.row >= 0 && op.row < size) expected.erase(expected.begin() + op.row);
                    break;
                case RowOp::Insert:
                    window_.InsertRow(kList, op.row, op.text);
                    expected.insert(expected.begin() + std::min(op.row, size), {op.text, ""});
                    break;
                case RowOp::SetCell:
                    window_.SetCellText(kList, op.row, 1, op.text);
                    expected[static_cast<size_t>(op.row)][1] = op.text;
                    break;
            }
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(model().rowCount(), static_cast<int>(expected.size()));
        for (int row = 0; row < model().rowCount(); ++row) {
            EXPECT_EQ(window_.RowTitle(kList, row), expected[static_cast<size_t>(row)][0]);
            EXPECT_EQ(ToUtf8(model().index(row, 1).data().toString()), expected[static_cast<size_t>(row)][1]);
        }
        EXPECT_EQ(window_.RowTitle(kList, model().rowCount()), "");
    }
}

// How an edit of row 5's title ends, and the events the logic then sees.
struct EditEnding {
    const char* how;
    std::function<void(QWidget& editor, RegisterListView& view)> finish;
    std::vector<std::string> events;
    std::string title;
};

TEST_F(RegisterListTest, EndOfEditComesFirstWithTheTypedTitleInPlace) {
    const auto key = [](Qt::Key k) { return [k](QWidget& editor, RegisterListView&) { QTest::keyClick(&editor, k); }; };
    const EditEnding endings[] = {
        {"Enter", key(Qt::Key_Return), {"begin 5", "end 5 123", "focus"}, "123"},
        {"Tab", key(Qt::Key_Tab), {"begin 5", "end 5 123", "focus"}, "123"},
        {"Escape", key(Qt::Key_Escape), {"begin 5", "focus"}, "1005"},
        // A reply decoded while the editor is open does not undo the typing.
        {"EnterAfterARebuild",
         [this](QWidget& editor, RegisterListView&) {
             Rebuild(2);
             QCoreApplication::processEvents();
             QTest::keyClick(&editor, Qt::Key_Return);
         },
         {"begin 5", "end 5 123", "focus"},
         "123"},
        {"clickOnAnotherRow",
         [](QWidget&, RegisterListView& view) {
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                               view.visualRect(view.model()->index(8, 2)).center());
         },
         {"begin 5", "end 5 123", "focus", "current"},
         "123"},
    };
    for (const EditEnding& ending : endings) {
        SCOPED_TRACE(ending.how);
        Rebuild(1);
        view().setFocus();
        view().setCurrentIndex(model().index(5, 3));
        QCoreApplication::processEvents();
        std::vector<std::string> events;
        QObject context;
        QObject::connect(&view(), &RegisterListView::editBegun, &context,
                         [&](int row) { events.push_back("begin " + std::to_string(row)); });
        QObject::connect(&view(), &RegisterListView::editEnded, &context, [&](int row) {
            events.push_back("end " + std::to_string(row) + " " + window_.RowTitle(kList, row));
        });
        QObject::connect(&view(), &RegisterListView::focused, &context, [&] { events.push_back("focus"); });
        QObject::connect(&view(), &RegisterListView::currentItemChanged, &context,
                         [&] { events.push_back("current"); });

        QTest::keyClick(&view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "123");
        ending.finish(*editor, view());
        QCoreApplication::processEvents();

        EXPECT_EQ(events, ending.events);
        EXPECT_EQ(window_.RowTitle(kList, 5), ending.title);
        EXPECT_EQ(QApplication::focusWidget(), &view());  // the editor has closed
    }
}

TEST_F(RegisterListTest, DoubleClickAnywhereOnARowEditsItsTitle) {
    Rebuild(1);
    QSignalSpy begun(&view(), &RegisterListView::editBegun);
    const QPoint cell = view().visualRect(model().index(7, 3)).center();
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(begun.count(), 1);
    EXPECT_EQ(begun.first().first().toInt(), 7);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1007");
}

}  // namespace
