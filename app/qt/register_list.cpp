#include "app/qt/register_list.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <optional>

#include "app/qt/text.h"
#include "app/window_layout.h"

namespace {

Qt::Alignment AlignmentOf(int column) {
    switch (RegisterListColumns()[static_cast<size_t>(column)].alignment) {
        case ColumnAlignment::Left:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case ColumnAlignment::Centre:
            return Qt::AlignCenter;
        case ColumnAlignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(const QRegion& painting, const bool& stale, QObject* parent)
        : QStyledItemDelegate(parent), painting_(painting), stale_(stale) {}

    // The view repaints every cell of a row that needs any repainting; laying
    // out the long remarks for nothing would be most of the cost of a reply.
    // A cell is a background and one line of text: painted here directly, as
    // the style's general item (icons, check boxes, wrapped text) would paint
    // it at several times the cost.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!painting_.intersects(option.rect)) return;
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = cell.widget;
        const QStyle* style = view != nullptr ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, view);
        // A row shown selected whole, with no check box or icon, has its text in
        // the whole cell: the style would lay the text out only to say so.
        const bool wholeCell =
            cell.showDecorationSelected &&
            !(cell.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration));
        const QRect textRect = wholeCell ? cell.rect : style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setFont(cell.font);
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        painter->setPen(selected ? cell.palette.color(group, QPalette::HighlightedText)
                        : stale_ ? cell.palette.color(QPalette::Disabled, QPalette::Text)
                                 : cell.palette.color(group, QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect inside = textRect.adjusted(margin, 0, -margin, 0);
        const QString text = FitsForSure(cell.text, cell.font, inside.width())
                                 ? cell.text
                                 : cell.fontMetrics.elidedText(cell.text, cell.textElideMode, inside.width());
        painter->drawText(inside, static_cast<int>(cell.displayAlignment) | Qt::TextSingleLine, text);
        painter->restore();
        if (cell.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(cell);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, view);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = cell.palette.color(
                group, (cell.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
    }

    // Once the user has typed into the title editor, a change of the row's
    // data leaves the typed text alone; before that the editor follows the row.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line != nullptr && line->isModified()) return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

private:
    // Whether `text` fits `width` without laying it out: the numbers a reply
    // changes are short and plain, and eliding measures a text by shaping it,
    // as drawing it does again. Bounded by its characters' advances, learnt
    // once a font, and a sixteenth of the font's size for each pair: kerning
    // adds less than that to any pair of printable ASCII characters in the
    // fonts tried (0.056 of the size at most, in DejaVu Sans). Were a font to
    // kern more, the text would reach into the cell's margin, not be elided.
    bool FitsForSure(const QString& text, const QFont& font, int width) const {
        if (font != measuredFont_ || !asciiAdvances_) {
            const QFontMetricsF metrics(font);
            asciiAdvances_.emplace();
            for (char16_t c = kFirstPrintable; c <= kLastPrintable; ++c)
                (*asciiAdvances_)[c - kFirstPrintable] = metrics.horizontalAdvance(QChar(c));
            kerningSpare_ = QFontInfo(font).pixelSize() / 16.0;
            measuredFont_ = font;
        }
        qreal needed = -kerningSpare_;
        for (const QChar c : text) {
            if (c.unicode() < kFirstPrintable || c.unicode() > kLastPrintable) return false;
            needed += (*asciiAdvances_)[c.unicode() - kFirstPrintable] + kerningSpare_;
            if (needed > width) return false;
        }
        return true;
    }

    static constexpr char16_t kFirstPrintable = 0x20;
    static constexpr char16_t kLastPrintable = 0x7E;

    const QRegion& painting_;
    const bool& stale_;
    mutable QFont measuredFont_;
    mutable std::optional<std::array<qreal, kLastPrintable - kFirstPrintable + 1>> asciiAdvances_;
    mutable qreal kerningSpare_ = 0;
};

}  // namespace

void RegisterRows::DeleteRow(int row) {
    ApplyPendingDelete();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    pendingDelete_ = row;
    SettleLater();
}

void RegisterRows::InsertRow(int row, const QString& title) {
    if (pendingDelete_ == row) {
        pendingDelete_.reset();
        Changing(row);
        rows_[static_cast<size_t>(row)] = Row{title};
        return;
    }
    ApplyPendingDelete();
    row = std::clamp(row, 0, static_cast<int>(rows_.size()));
    restructuring_ = true;
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, Row{title});
    endInsertRows();
    restructuring_ = false;
}

void RegisterRows::SetCell(int row, int column, const QString& text) {
    ApplyPendingDelete();
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column >= kColumns) return;
    Changing(row);
    rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

QString RegisterRows::Title(int row) {
    ApplyPendingDelete();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    return rows_[static_cast<size_t>(row)][0];
}

void RegisterRows::ApplyPendingDelete() {
    if (!pendingDelete_) return;
    ReportChanges();  // row numbers of the changed range shift with the delete
    const int row = *pendingDelete_;
    pendingDelete_.reset();
    restructuring_ = true;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    restructuring_ = false;
}

// Cell by cell: the view repaints a single changed cell alone, where a range
// would repaint every row in sight.
void RegisterRows::ReportChanges() {
    std::map<int, Row> before;
    before.swap(before_);
    for (const auto& [row, was] : before) {
        const Row& now = rows_[static_cast<size_t>(row)];
        for (int column = 0; column < kColumns; ++column) {
            if (now[static_cast<size_t>(column)] == was[static_cast<size_t>(column)]) continue;
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell);
        }
    }
}

void RegisterRows::Changing(int row) {
    before_.try_emplace(row, rows_[static_cast<size_t>(row)]);
    SettleLater();
}

void RegisterRows::SettleLater() {
    if (settlePosted_) return;
    settlePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            settlePosted_ = false;
            ApplyPendingDelete();
            ReportChanges();
        },
        Qt::QueuedConnection);
}

int RegisterRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RegisterRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RegisterRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentOf(index.column()));
        default:
            return {};
    }
}

bool RegisterRows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole) return false;
    rows_[static_cast<size_t>(index.row())][0] = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags RegisterRows::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return index.column() == 0 ? flags | Qt::ItemIsEditable : flags;
}

QVariant RegisterRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(RegisterListColumns()[static_cast<size_t>(section)].title);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(AlignmentOf(section));
        default:
            return {};
    }
}

RegisterListView::RegisterListView(RegisterRows& rows, QWidget* parent) : QTreeView(parent), rows_(rows) {
    setModel(&rows_);
    setItemDelegate(new CellDelegate(painting_, stale_, this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    for (int column = 0; column < RegisterRows::kColumns; ++column) {
        header()->resizeSection(column, RegisterListColumns()[static_cast<size_t>(column)].width);
    }
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!rows_.Restructuring()) emit currentItemChanged();
    });
}

// Double-click or F2 anywhere on a row edits its title, the only editable cell.
bool RegisterListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const QModelIndex title = index.siblingAtColumn(0);
    const bool wasEditing = state() == EditingState;
    if (!QTreeView::edit(title, trigger, event)) return false;
    if (!wasEditing && state() == EditingState) {
        editedRow_ = title.row();
        emit editBegun(editedRow_);
    }
    return true;
}

void RegisterListView::commitData(QWidget* editor) {
    QTreeView::commitData(editor);
    if (editedRow_ < 0) return;
    const int row = editedRow_;
    editedRow_ = -1;
    emit editEnded(row);
}

void RegisterListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab ends the edit like Enter: moving on to edit the next row would begin
    // a second edit before the first one has been written.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        hint = QAbstractItemDelegate::SubmitModelCache;
    }
    editedRow_ = -1;  // cancelled edits end here without a commit
    QTreeView::closeEditor(editor, hint);
}

void RegisterListView::RepaintWhenStalenessChanges() {
    if (staleness_ && staleness_() != stale_) viewport()->update();
}

void RegisterListView::paintEvent(QPaintEvent* event) {
    painting_ = event->region();
    stale_ = staleness_ && staleness_();
    QTreeView::paintEvent(event);
}

void RegisterListView::focusInEvent(QFocusEvent* event) {
    emit focused();
    QTreeView::focusInEvent(event);
}
