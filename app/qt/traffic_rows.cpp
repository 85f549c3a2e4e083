/*
 * Keeps a Qt table view in step with the trend model's traffic log, one row per frame. The view's
 * row r shows log entry r - dropped_, and known_ counts the rows the view has been told of. In
 * sight, Append pairs each change to the log with a row removal or insertion. Out of sight, frames
 * change only the log, and SetInSight(true) then removes the blanked rows and inserts the new ones
 * in one go.
 */
#include "app/qt/traffic_rows.h"

#include <QColor>

#include "app/qt/text.h"

TrafficRows::TrafficRows(TrendModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

// The view hears of a dropped oldest frame as a removed first row before the
// new last row comes.
template <class Add>
void TrafficRows::Append(Add add) {
    if (!inSight_) {
        if (AddingDropsOldest(model_.traffic)) {
            model_.traffic.pop_front();
            // Capped at known_: once every known row is blank, further drops need no row of the
            // view. Example: three known rows and two drops leave rows 0 and 1 blank, and row 2
            // shows log[0].
            if (dropped_ < known_) ++dropped_;
        }
        add();
        return;
    }
    if (AddingDropsOldest(model_.traffic)) {
        beginRemoveRows({}, 0, 0);
        model_.traffic.pop_front();
        --known_;
        endRemoveRows();
    }
    beginInsertRows({}, known_, known_);
    add();
    ++known_;
    endInsertRows();
}

void TrafficRows::AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes) {
    Append([&] { AddSentFrame(model_, milliseconds, bytes); });
}

void TrafficRows::AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
    Append([&] { AddReceivedFrame(model_, milliseconds, bytes, verdict); });
}

void TrafficRows::MarkUnanswered() {
    if (model_.traffic.empty()) return;
    ::MarkUnanswered(model_.traffic);
    // The view row of the last frame. A frame the view has not been told of yet (row >= known_)
    // reaches it later, already marked.
    const int row = static_cast<int>(model_.traffic.size()) - 1 + dropped_;
    if (row < known_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TrafficRows::SetInSight(bool inSight) {
    inSight_ = inSight;
    if (!inSight) return;
    if (dropped_ > 0) {
        // Example: with known_ 3, dropped_ 2 and a log of 3, rows 0–1 go and known_ becomes 1.
        // Then rows 1–2 come in and known_ is 3 again.
        beginRemoveRows({}, 0, dropped_ - 1);
        known_ -= dropped_;
        dropped_ = 0;
        endRemoveRows();
    }
    const int rows = static_cast<int>(model_.traffic.size());
    if (rows > known_) {
        beginInsertRows({}, known_, rows - 1);
        known_ = rows;
        endInsertRows();
    }
}

int TrafficRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : known_; }

int TrafficRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kTrafficHeadings.size());
}

QVariant TrafficRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= columnCount()) return {};
    const int logged = index.row() - dropped_;
    if (logged < 0) return {};
    const TrafficFrame& frame = model_.traffic[static_cast<size_t>(logged)];
    const TrafficColumn column = kTrafficHeadings[static_cast<size_t>(index.column())].column;
    if (role == Qt::ForegroundRole && IsTroubleCell(frame, column))
        return QColor(kTroubleInk.red, kTroubleInk.green, kTroubleInk.blue);
    if (role != Qt::DisplayRole) return {};
    return ToQString(CellText(frame, column));
}

QVariant TrafficRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return Said(kTrafficHeadings[static_cast<size_t>(section)].title);
    return {};
}
