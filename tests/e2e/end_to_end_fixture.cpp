/*
 * Runs the whole program against a simulated meter child process and reads back what the meter
 * sent from its trace file. StartMeter launches a meter with a fresh trace file and follower.
 * StartProgram maps COM1 to the meter's place, starts the program and hooks recorders onto the
 * port and the auto-refresh timer. Replies and Writes add newly traced lines to traced_, and Reply
 * and TableShows compare them with what Shown reads from the table's 50 row titles. TearDown
 * destroys the program before the meter.
 */
#include "tests/e2e/end_to_end_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "interfaces/control_names.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"

// link_ is a fixed path inside the temporary directory, so every meter started on the link in one
// test appears at the same place the program's COM1 points to.
EndToEndTest::EndToEndTest() : link_(meterDirectory_.filePath("meter")) {}

void EndToEndTest::TearDown() {
    // Only when the test has failed and a meter exists is the meter's standard error printed.
    if (HasFailure() && meter_) std::fprintf(stderr, "meter_sim said:\n%s\n", meter_->Log().c_str());
    program_.reset();  // the program closes its port before the meter goes
    meter_.reset();
}

void EndToEndTest::StartMeter(const QStringList& options) {
    // A trace of its own, so the replies read back are this meter's.
    const QString tracePath = meterDirectory_.filePath(QString("trace%1").arg(++metersStarted_));
    // A new follower starts at offset 0 of a new file and traced_ is emptied, so reply numbers
    // seen afterwards belong to this meter alone; the second meter's first reply is again number
    // 1.
    trace_ = std::make_unique<TraceFollower>(tracePath.toStdString());
    traced_ = {};
    // An empty meterPlace_ means the default "--link link_"; a non-empty one replaces it entirely.
    const QStringList place = meterPlace_.isEmpty() ? QStringList{"--link", link_} : meterPlace_;
    meter_ = std::make_unique<MeterProcess>(METER_SIM_PATH, place + QStringList{"--trace", tracePath} + options);
    // A failed start records a fatal failure carrying the meter's log.
    ASSERT_TRUE(meter_->Ready()) << "the simulated meter did not start:\n" << meter_->Log();
}

void EndToEndTest::StartProgram() {
    // With no meter yet, COM1 is mapped to link_, so a meter started later on the link is where
    // the program looks.
    Store("Ports/COM1", meter_ ? meter_->Where() : link_);
    Start();
    WatchTable();
}

void EndToEndTest::WatchTable() {
    // Connected after the program's own bindings, so this runs once the bytes have been handled.
    QObject::connect(&program().port(), &QtSerialPort::bytesReceived, &window(), [this] {
        const std::optional<RegisterValues> shown = Shown();
        // Rows that are not 50 numeric titles give nullopt and are skipped. A table equal to the
        // last one recorded is not appended again, so repeated byte arrivals with unchanged values
        // record it once.
        if (shown && (seen_.empty() || seen_.back() != *shown)) seen_.push_back(*shown);
    });
    QObject::connect(&window().Control<QTimer>(control::kAutoRefreshTimer), &QTimer::timeout, &window(),
                     [this] { ++autoRefreshTicks_; });
}

void EndToEndTest::Connect() {
    // The caption must be the disconnected one before the click; after it the lamp must be green,
    // and its tooltip is printed if not.
    ASSERT_EQ(window().Caption(control::kConnectButton), "联机");
    Click(control::kConnectButton);
    ASSERT_EQ(window().Colour(control::kLamp), LampGreen) << LampToolTip();
}

void EndToEndTest::TurnOnAutoRefresh(const char* seconds) {
    auto& interval = window().Control<QLineEdit>(control::kIntervalBox);
    interval.setFocus();
    // Selecting all first makes the typed seconds replace the old interval instead of being
    // appended to it.
    interval.selectAll();
    QTest::keyClicks(&interval, seconds);
    auto& box = window().Control<QAbstractButton>(control::kAutoRefreshBox);
    // On the tick mark: the middle of the caption lies under the interval box.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2));
    ASSERT_TRUE(window().Checked(control::kAutoRefreshBox));
}

void EndToEndTest::EditRow(int row, const char* text) {
    RegisterListView& list = window().RegisterList();
    list.setFocus();
    list.setCurrentIndex(list.model()->index(row, 0));
    // F2 opens the editor on the current index, which then holds focus, so focusWidget is expected
    // to be that editor.
    QTest::keyClick(&list, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "F2 opened no editor on row " << row;
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

bool EndToEndTest::WaitFor(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(condition, milliseconds);
}

const std::vector<TracedReply>& EndToEndTest::Replies() {
    // Each call merges new replies and writes into traced_; Writes calls this only for that side
    // effect.
    TraceEvents arrived = trace_->ReadNew();
    traced_.replies.insert(traced_.replies.end(), arrived.replies.begin(), arrived.replies.end());
    traced_.writes.insert(traced_.writes.end(), arrived.writes.begin(), arrived.writes.end());
    return traced_.replies;
}

const std::vector<TracedWrite>& EndToEndTest::Writes() {
    Replies();
    return traced_.writes;
}

const TracedReply& EndToEndTest::Reply(unsigned long n) {
    for (const TracedReply& reply : Replies()) {
        if (reply.n == n) return reply;
    }
    ADD_FAILURE() << "the meter traced no reply " << n;
    // After recording the failure, a static default reply (n 0, empty faults, all values zero) is
    // returned so callers still get a reference.
    static const TracedReply none;
    return none;
}

std::optional<RegisterValues> EndToEndTest::Shown() {
    // Each title must be exactly five decimal digits: "00042" gives 42, "70000" passes the digit
    // check but exceeds 65535 and gives nullopt, as does any row count other than 50.
    if (window().RegisterList().model()->rowCount() != 50) return std::nullopt;
    RegisterValues values{};
    for (int row = 0; row < 50; ++row) {
        const std::string title = window().RowTitle(control::kRegisterList, row);
        if (title.size() != 5 || title.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const int value = std::stoi(title);
        if (value > 65535) return std::nullopt;
        values[static_cast<size_t>(row)] = static_cast<std::uint16_t>(value);
    }
    return values;
}

bool EndToEndTest::TableShows(unsigned long reply) {
    for (const TracedReply& traced : Replies()) {
        // Only the first traced reply with that number is compared; a reply not traced yet gives
        // false.
        if (traced.n == reply) return Shown() == traced.values;
    }
    return false;
}

std::string EndToEndTest::Cell(int row, int column) {
    // Reads the model's display text directly, not the drawn cell.
    return ToUtf8(window().RegisterList().model()->index(row, column).data().toString());
}

std::string EndToEndTest::LampToolTip() { return ToUtf8(window().Control<QWidget>(control::kLamp).toolTip()); }
