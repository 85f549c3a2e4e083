#pragma once
// The register table: a report-style list whose rows hold five texts and
// whose first column, the row's title, the user edits in place.
#include <QAbstractTableModel>
#include <QTreeView>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The rows. The logic rebuilds every row of the table on each reply by
// deleting it and inserting it again at the same place; such a pair becomes a
// change of the row's texts, so the view keeps its selection and scroll
// position and nothing flickers. A deleted row that is not re-inserted right
// away goes for real before the next row operation or when control returns to
// the event loop. The view hears of changed texts once the logic's handler has
// returned, and only of cells that read differently from before, so a reply
// repaints just the values that moved.
class RegisterRows : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;

    using QAbstractTableModel::QAbstractTableModel;

    void DeleteRow(int row);
    void InsertRow(int row, const QString& title);
    void SetCell(int row, int column, const QString& text);
    QString Title(int row);

    // True while the logic inserts or removes rows for real; the view raises
    // no current-item event for what that does to the current row.
    bool Restructuring() const { return restructuring_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    using Row = std::array<QString, kColumns>;

    void ApplyPendingDelete();
    void ReportChanges();
    void Changing(int row);
    void SettleLater();

    std::vector<Row> rows_;
    std::optional<int> pendingDelete_;
    std::map<int, Row> before_;  // rows changed since the view was told, as they were then
    bool settlePosted_ = false;
    bool restructuring_ = false;
};

class RegisterListView : public QTreeView {
    Q_OBJECT
public:
    RegisterListView(RegisterRows& rows, QWidget* parent);
    using QTreeView::edit;

    // Whether the rows' values are stale, asked at each paint: stale rows are
    // drawn in grey text.
    void AskStaleness(std::function<bool()> stale) { staleness_ = std::move(stale); }
    // Paints the rows again if the answer changed since they were painted.
    void RepaintWhenStalenessChanges();
    bool PaintedStale() const { return stale_; }

signals:
    void editBegun(int row);
    // The typed title is in the row when this is raised, before the focus
    // comes back to the list.
    void editEnded(int row);
    void currentItemChanged();
    void focused();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RegisterRows& rows_;
    QRegion painting_;  // of the paint event under way
    std::function<bool()> staleness_;
    bool stale_ = false;  // as the rows were last painted
    int editedRow_ = -1;  // row whose editor is open
};
