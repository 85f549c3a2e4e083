#include "app/qt/traffic_rows.h"

#include <QColor>
#include <array>

#include "app/qt/text.h"

namespace {

enum Column { kTime, kDirection, kVerdict, kBytes, kColumnCount };

bool IsTrouble(TrafficVerdict verdict) {
    return verdict != TrafficVerdict::Request && verdict != TrafficVerdict::TextCommand &&
           verdict != TrafficVerdict::Good;
}

}  // namespace

// The log drops its oldest frame itself once full; the view hears of that
// as a removed first row before the new last row comes.
template <class Add>
void TrafficRows::Append(Add add) {
    if (log_.size() >= kTrafficLimit) {
        beginRemoveRows({}, 0, 0);
        log_.pop_front();
        endRemoveRows();
    }
    const int row = static_cast<int>(log_.size());
    beginInsertRows({}, row, row);
    add();
    endInsertRows();
}

void TrafficRows::AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes) {
    Append([&] { ::AddSent(log_, milliseconds, bytes); });
}

void TrafficRows::AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
    Append([&] { ::AddReceived(log_, milliseconds, bytes, verdict); });
}

void TrafficRows::MarkUnanswered() {
    if (log_.empty()) return;
    ::MarkUnanswered(log_);
    const int row = static_cast<int>(log_.size()) - 1;
    emit dataChanged(index(row, kVerdict), index(row, kVerdict));
}

int TrafficRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(log_.size());
}

int TrafficRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TrafficRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TrafficFrame& frame = log_[static_cast<size_t>(index.row())];
    if (role == Qt::ForegroundRole && index.column() == kVerdict && IsTrouble(frame.verdict)) {
        return QColor(0xC0, 0x00, 0x00);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kTime:
            return ToQString(TimeText(frame.milliseconds));
        case kDirection:
            return ToQString(DirectionText(frame.direction));
        case kVerdict:
            return ToQString(VerdictText(frame));
        case kBytes:
            return ToQString(HexText(frame.bytes));
        default:
            return {};
    }
}

QVariant TrafficRows::headerData(int section, Qt::Orientation orientation, int role) const {
    static constexpr std::array<Message, kColumnCount> kTitles{
        Message::TrafficTimeColumn, Message::TrafficDirectionColumn, Message::TrafficVerdictColumn,
        Message::TrafficBytesColumn};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
    return Said(kTitles[static_cast<size_t>(section)]);
}
