#pragma once
// The whole program on offscreen Qt, its COM1 mapped to a simulated meter on
// a pseudo-terminal, with what the meter sent read back from its trace.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"
#include "tests/e2e/meter_trace.h"
#include "tests/qt/program_fixture.h"

class EndToEndTest : public ProgramTest {
protected:
    EndToEndTest();
    void TearDown() override;

    // Starts a meter on the link with a new trace file and `options`; a
    // meter started earlier must have been stopped.
    void StartMeter(const QStringList& options);
    // Starts the program with COM1 mapped to the meter's link and begins to
    // watch its table.
    void StartProgram();

    void Connect();
    // Types the interval into its box and ticks the check box.
    void TurnOnAutoRefresh(const char* seconds);
    // Opens the title editor of `row` with F2, types `text` and presses Enter.
    void EditRow(int row, const char* text);

    // Processes events until `condition` holds; false after `milliseconds`.
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);

    // Everything the meter has traced so far.
    const std::vector<TracedReply>& Replies();
    const std::vector<TracedWrite>& Writes();
    // The traced reply numbered n; fails the test when there is none.
    const TracedReply& Reply(unsigned long n);

    // The raw values that the table's titles show; none before the first
    // reply or while a title is not a number.
    std::optional<RegisterValues> Shown();
    bool TableShows(unsigned long reply);
    std::string Cell(int row, int column);
    std::string LampToolTip();
    int RejectedReplies() { return program().host().session.rejectedReplies; }

    QTemporaryDir meterDirectory_;
    QString link_;
    // Where StartMeter puts the meter: on its link unless a test gives e.g.
    // {"--tcp", "127.0.0.1:0"}; StartProgram maps COM1 to where it is.
    QStringList meterPlace_;
    std::unique_ptr<MeterProcess> meter_;
    // Every table the user could have seen, in order: taken after each
    // received byte has been handled, kept when it differs from the last.
    std::vector<RegisterValues> seen_;
    int autoRefreshTicks_ = 0;

private:
    void WatchTable();

    int metersStarted_ = 0;
    std::unique_ptr<TraceFollower> trace_;
    TraceEvents traced_;
};
