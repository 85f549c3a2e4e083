#pragma once
// The traffic list's rows: the core's traffic log, one row per frame with
// its time, direction, verdict and bytes.
#include <QAbstractTableModel>
#include <cstdint>
#include <span>

#include "control/traffic_log.h"

class TrafficRows : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes);
    void AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict);
    void MarkUnanswered();
    const TrafficLog& Log() const { return log_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    template <class Add>
    void Append(Add add);

    TrafficLog log_;
};
