#pragma once
// The traffic list's rows: the trend model's traffic log, one row per frame,
// its cells, columns and trouble colour as the core words them. Out of sight
// the view is told nothing per frame: the rows it knows stay as they were
// (dropped ones blank) and it catches up in one go when it comes into sight.
#include <QAbstractTableModel>
#include <cstdint>
#include <span>

#include "control/trend_model.h"

class TrafficRows : public QAbstractTableModel {
    Q_OBJECT
public:
    TrafficRows(TrendModel& model, QObject* parent);

    // Times are wall-clock milliseconds since the epoch.
    void AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes);
    void AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict);
    void MarkUnanswered();
    void SetInSight(bool inSight);
    const TrafficLog& Log() const { return model_.traffic; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    template <class Add>
    void Append(Add add);

    TrendModel& model_;
    bool inSight_ = false;
    int known_ = 0;    // the rows the view knows
    int dropped_ = 0;  // of those, the oldest ones since dropped from the log
};
