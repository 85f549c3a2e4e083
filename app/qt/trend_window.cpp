/*
 * Builds the trend-and-traffic window. One tab holds the chart with its register ticks, time span
 * and pause controls; the other holds the traffic list with its copy and save buttons; a status
 * line sits below both. All state lives in model_. The chart and TrafficRows read it by reference,
 * and each handler changes it through the core's functions, then repaints the chart or updates the
 * list. Replies add readings and new ticks. Sent and received frames go to the traffic rows, and
 * the list follows the newest frame only while it is in sight and scrolled to its end.
 */
#include "app/qt/trend_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>

#include "app/local_clock/local_clock.h"
#include "app/qt/meter_icon.h"
#include "app/qt/text.h"
#include "app/qt/traffic_rows.h"
#include "app/qt/trend_chart.h"
#include "control/file_names.h"

namespace {

constexpr int kTrendTab = 0;
constexpr int kTrafficTab = 1;
// Item role that holds the register address on each tick item. It is read back when the item's box
// is toggled.
constexpr int kAddressRole = Qt::UserRole;

QIcon ColourSwatch(const QColor& colour) {
    QPixmap swatch(12, 12);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    // Draws a 10 by 3 bar across the middle of a transparent 12-pixel square, as a sample of the
    // line.
    painter.fillRect(1, 5, 10, 3, colour);
    return QIcon(swatch);
}

QWidget* TrendPage(TrendChart* chart, QListWidget* ticks, QLabel* readout, QComboBox* span, QPushButton* pause) {
    auto* page = new QWidget;
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(Said(Message::TimeSpanLabel)));
    controls->addWidget(span);
    controls->addWidget(pause);
    controls->addSpacing(12);
    controls->addWidget(readout, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(chart, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(Said(Message::DrawnRegistersLabel)));
    side->addWidget(ticks, 1);
    middle->addLayout(side);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(controls);
    layout->addLayout(middle, 1);
    return page;
}

QWidget* TrafficPage(QTreeView* list, QPushButton* copy, QPushButton* save) {
    auto* page = new QWidget;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(Said(Message::TrafficLabel)));
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(list, 1);
    return page;
}

}  // namespace

TrendWindow::TrendWindow(QWidget* owner) : QWidget(owner, Qt::Window), model_(UtcOffsetSecondsAt) {
    setObjectName(QStringLiteral("trendWindow"));
    setWindowTitle(QStringLiteral("趋势与记录"));
    setWindowIcon(MeterIcon());
    resize(960, 560);

    // model_ is declared before the widget pointers, so it already exists when the chart and the
    // rows take references to it.
    chart_ = new TrendChart(model_.data, model_.view, this);
    chart_->setObjectName(QStringLiteral("trendChart"));
    ticks_ = new QListWidget(this);
    ticks_->setObjectName(QStringLiteral("registerTicks"));
    ticks_->setFixedWidth(210);
    readout_ = new QLabel(Said(Message::ReadoutHint), this);
    readout_->setObjectName(QStringLiteral("hoverReadout"));
    auto* span = new QComboBox(this);
    span->setObjectName(QStringLiteral("timeSpan"));
    for (TimeSpan each : kTimeSpans) span->addItem(ToQString(TimeSpanText(each)));
    // The index is set before the signal is connected below, so choosing the initial span does not
    // call OnSpanChosen.
    span->setCurrentIndex(SpanIndex(model_.view));
    auto* pause = new QPushButton(Said(Message::PauseButton), this);
    pause->setObjectName(QStringLiteral("pause"));
    pause->setCheckable(true);
    pause->setToolTip(Said(Message::PauseTip));

    traffic_ = new TrafficRows(model_, this);
    trafficList_ = new QTreeView(this);
    trafficList_->setObjectName(QStringLiteral("trafficList"));
    trafficList_->setModel(traffic_);
    // Show and Hide events of the list reach eventFilter, which switches the rows between
    // following the log and holding still.
    trafficList_->installEventFilter(this);
    trafficList_->setRootIsDecorated(false);
    trafficList_->setUniformRowHeights(true);
    trafficList_->setAllColumnsShowFocus(true);
    for (size_t i = 0; i < kTrafficHeadings.size(); ++i) {
        trafficList_->header()->resizeSection(static_cast<int>(i), kTrafficHeadings[i].width);
    }
    auto* copy = new QPushButton(Said(Message::CopyButton), this);
    copy->setObjectName(QStringLiteral("copyTraffic"));
    auto* save = new QPushButton(Said(Message::SaveAsTextButton), this);
    save->setObjectName(QStringLiteral("saveTraffic"));

    tabs_ = new QTabWidget(this);
    tabs_->addTab(TrendPage(chart_, ticks_, readout_, span, pause), Said(Message::TrendTab));
    tabs_->addTab(TrafficPage(trafficList_, copy, save), Said(Message::TrafficTab));
    recordingStatus_ = new QLabel(this);
    recordingStatus_->setObjectName(QStringLiteral("recordingStatus"));
    recordingStatus_->setWordWrap(true);
    recordingStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(recordingStatus_);

    connect(ticks_, &QListWidget::itemChanged, this, &TrendWindow::OnTickChanged);
    connect(span, &QComboBox::currentIndexChanged, this, &TrendWindow::OnSpanChosen);
    connect(pause, &QPushButton::toggled, this, &TrendWindow::OnPauseToggled);
    connect(chart_, &TrendChart::hovered, this,
            [this](const QString& text) { readout_->setText(text.isEmpty() ? Said(Message::ReadoutHint) : text); });
    connect(copy, &QPushButton::clicked, this, &TrendWindow::OnCopyTraffic);
    connect(save, &QPushButton::clicked, this, &TrendWindow::OnSaveTraffic);
    // The list came out of sight without following the frames: it shows the latest when it comes back.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kTrafficTab) trafficList_->scrollToBottom();
    });
}

void TrendWindow::AddReply(double seconds, const DecodedReply& reply) {
    // Each frame of the reply, and its recording's line, by the zone's rules of now.
    ReadZoneRules();
    ListNewTicks(AddTrendReply(model_, seconds, reply));
    chart_->Refresh();
}

void TrendWindow::ListNewTicks(const std::vector<NewTick>& ticks) {
    // Blocks itemChanged while the items are built. Otherwise setting their check state would call
    // OnTickChanged and write the state back to the model.
    const QSignalBlocker quiet(ticks_);
    for (const NewTick& tick : ticks) {
        auto* item = new QListWidgetItem(ColourSwatch(SeriesColour(tick.address)), ToQString(tick.text));
        item->setData(kAddressRole, tick.address);
        // The item is checkable and enabled, but neither selectable nor editable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        item->setCheckState(tick.ticked ? Qt::Checked : Qt::Unchecked);
        // tick.row places the new item among the existing ones, at the position the core chose.
        ticks_->insertItem(tick.row, item);
    }
}

void TrendWindow::OnTickChanged(QListWidgetItem* item) {
    // The item's address and new state go to the model, and the chart repaints with that series
    // shown or hidden.
    SetTicked(model_, item->data(kAddressRole).toInt(), item->checkState() == Qt::Checked);
    chart_->Refresh();
}

void TrendWindow::OnSpanChosen(int index) {
    if (ChooseSpan(model_, index)) chart_->Refresh();
}

void TrendWindow::OnPauseToggled(bool paused) {
    const Message caption = SetPaused(model_, paused);
    // The core gives the caption for the new state. sender() is the pause button that emitted
    // toggled.
    if (auto* button = qobject_cast<QPushButton*>(sender())) button->setText(Said(caption));
    chart_->Refresh();
}

// A list scrolled to its end follows the new frames; one scrolled back stays.
// Out of sight nothing scrolls: laying out a hidden list for every frame costs
// more than the reply itself, and the list is scrolled to its end when shown.
bool TrendWindow::TrafficFollowsNewFrames() const {
    const QScrollBar* bar = trafficList_->verticalScrollBar();
    return trafficList_->isVisible() && bar->value() == bar->maximum();
}

void TrendWindow::AddSent(std::int64_t milliseconds, std::span<const std::uint8_t> bytes) {
    // Measured before the row is added: the insertion raises the scroll bar's maximum, and the
    // list would no longer look scrolled to its end.
    const bool follow = TrafficFollowsNewFrames();
    traffic_->AddSent(milliseconds, bytes);
    if (follow) trafficList_->scrollToBottom();
}

void TrendWindow::AddReceived(std::int64_t milliseconds, std::span<const std::uint8_t> bytes, ReplyVerdict verdict) {
    const bool follow = TrafficFollowsNewFrames();
    traffic_->AddReceived(milliseconds, bytes, verdict);
    if (follow) trafficList_->scrollToBottom();
}

void TrendWindow::MarkUnanswered() { traffic_->MarkUnanswered(); }

// The list's rows follow the frames only while it is in sight: a hidden list
// told of every frame lays itself out for each.
bool TrendWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == trafficList_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        traffic_->SetInSight(event->type() == QEvent::Show);
    // The event is passed on, not consumed.
    return QWidget::eventFilter(watched, event);
}

void TrendWindow::ShowRecordingStatus(const QString& text) {
    // Stored in the model, from which StatusText words the whole status line.
    model_.recordingStatus = ToUtf8(text);
    ShowStatus();
}

void TrendWindow::ShowRefreshHeld(bool held) {
    // An unchanged state leaves the label alone.
    if (model_.refreshHeld == held) return;
    model_.refreshHeld = held;
    ShowStatus();
}

void TrendWindow::ShowStatus() { recordingStatus_->setText(ToQString(StatusText(model_))); }

void TrendWindow::ShowTrend() { ShowTab(kTrendTab); }

void TrendWindow::ShowTraffic() { ShowTab(kTrafficTab); }

void TrendWindow::ShowTab(int index) {
    tabs_->setCurrentIndex(index);
    // Read before show(). A list that was out of sight did not follow the frames, so it is
    // scrolled to its end once it appears.
    const bool shown = trafficList_->isVisible();
    show();
    if (!shown) trafficList_->scrollToBottom();
    // Brings an already open window to the front and gives it focus.
    raise();
    activateWindow();
}

Chart TrendWindow::CurrentChart() const { return chart_->Current(); }

void TrendWindow::OnCopyTraffic() { QApplication::clipboard()->setText(ToQString(TrafficText(traffic_->Log()))); }

QString TrendWindow::SaveTraffic(const QString& path) const {
    QFile file(path);
    const QByteArray text = QByteArray::fromStdString(TrafficFileText(traffic_->Log()));
    // A short write or a failed flush also counts as failure, and file.errorString() gives the
    // reason for the message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        return Said(Message::TrafficNotSaved,
                    {{"path", ToUtf8(QDir::toNativeSeparators(path))}, {"error", ToUtf8(file.errorString())}});
    }
    return {};
}

void TrendWindow::OnSaveTraffic() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested file is in the documents folder, with a name made from the local time now.
    const QString name = ToQString(TrafficFileName(LocalTimeNow()));
    const QString path = QFileDialog::getSaveFileName(this, Said(Message::SaveTrafficTitle),
                                                      QDir(folder).filePath(name), Said(Message::TextFileFilter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    const QString error = SaveTraffic(path);
    if (!error.isEmpty()) QMessageBox::warning(this, Said(Message::SaveTrafficTitle), error);
}
