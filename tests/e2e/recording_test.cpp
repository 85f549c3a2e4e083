// Recording from the window program against the simulated meter: damaged
// replies among the good ones, and the meter killed and started again while
// the program reconnects by itself.
#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "app/qt/recording_menu.h"
#include "app/qt/text.h"
#include "interfaces/control_names.h"
#include "tests/e2e/end_to_end_fixture.h"
#include "tests/e2e/csv_fields.h"
#include "tests/e2e/expected_rows.h"

namespace {

// The UTF-8 byte order mark: the recorded file must start with it, and it is cut off before the
// text is split into lines.
const std::string kBom = "\xEF\xBB\xBF";

// Splits on '\n' and drops one trailing '\r', so CRLF and LF files give the same lines; a text
// ending in a newline gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The decoded text without its unit and "+": what a CSV number cell holds.
std::string NumberOf(std::string text, std::string_view unit) {
    // The unit is removed only when the text ends with it, then a leading '+': "+12.34V" with "V"
    // gives "12.34".
    if (text.ends_with(unit)) text.resize(text.size() - unit.size());
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    return text;
}

// How a recorded line differs from the traced values decoded; "" when it does not.
std::string Mismatch(const std::vector<std::string>& fields, const std::vector<std::string>& header,
                     const RegisterValues& values) {
    // Field 0 is the time and field 1 + address holds register `address`, so 51 fields cover
    // addresses 0x00 to 0x31.
    if (fields.size() != 51) return "the line has " + std::to_string(fields.size()) + " fields";
    if (fields[1] != ExpectedTitle(values[0])) return "0000H reads " + fields[1];
    for (const ExpectedCell& expected : ExpectedDecodedValues(values)) {
        const std::string& cell = fields[1 + static_cast<size_t>(expected.address)];
        std::string want = expected.text;
        // Registers 0x03 to 0x06 are decoded with a unit that the CSV cell leaves out, so the unit
        // is stripped before comparing, and 0x1E is compared as decoded. Any other register whose
        // header ends in ")" is skipped; the rest must match the decoded text exactly.
        switch (expected.address) {
            case 0x03:
                want = NumberOf(want, "V");
                break;
            case 0x04:
                want = NumberOf(want, "A");
                break;
            case 0x05:
            case 0x06:
                want = NumberOf(want, "℃");
                break;
            case 0x1E:
                break;  // no unit in the map
            default:
                if (header[1 + static_cast<size_t>(expected.address)].ends_with(")")) continue;
        }
        if (cell != want) return header[1 + static_cast<size_t>(expected.address)] + " reads " + cell + ", not " + want;
    }
    return {};
}

// Appends the values of each reply from index `from` on that carries a whole reply, in traced
// order, so `whole` lists every table that could have been shown.
void AddWholeReplies(const std::vector<TracedReply>& replies, size_t from, std::vector<RegisterValues>& whole) {
    for (size_t i = from; i < replies.size(); ++i) {
        if (CarriesWholeReply(replies[i])) whole.push_back(replies[i].values);
    }
}

class EndToEndRecording : public EndToEndTest {
protected:
    // An empty string when the file cannot be opened, which then fails the byte order mark check.
    std::string FileText(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    bool Connected() { return window().Caption(control::kConnectButton) == "断开"; }
};

TEST_F(EndToEndRecording, OneLinePerReplyShownThroughDamagedRepliesAndAMeterKilledAndStartedAgain) {
    StartMeter({"--bad-crc", "5"});
    StartProgram();
    Connect();
    // Counts the replies shown, after the program's own listener has had each.
    int shown = 0;
    LineListeners& listeners = program().host().listeners;
    // The program's own listener, captured by value, still runs first; only then is the reply
    // counted.
    listeners.shown = [&shown, feed = listeners.shown](TimePoint at, const DecodedReply& reply) {
        feed(at, reply);
        ++shown;
    };

    const QString path = meterDirectory_.filePath("run.csv");
    ASSERT_EQ(RecordTo(window(), program().host(), program().recording(), ToUtf8(path)), "");
    // Replies traced before the recording started have no line and are skipped when `whole` is
    // built.
    const size_t tracedBefore = Replies().size();
    const int shownBefore = shown;
    TurnOnAutoRefresh("0.2");
    ASSERT_TRUE(WaitFor([&] { return autoRefreshTicks_ >= 12; }));

    // SIGKILL gives the meter no chance to close anything; the program has to notice the loss by
    // itself.
    ASSERT_TRUE(meter_->Stop(SIGKILL));
    ASSERT_TRUE(WaitFor([&] { return !Connected(); }));
    // The last reply may have been traced and cut off by the kill.
    std::vector<RegisterValues> whole;
    AddWholeReplies(Replies(), tracedBefore, whole);
    // The index in `whole` of the first meter's last whole reply, the one the kill may have cut
    // off before it was shown.
    const size_t lastOfFirstMeter = whole.size() - 1;
    StartMeter({"--bad-crc", "5", "--seed", "2"});
    ASSERT_TRUE(WaitFor([&] { return Connected(); }));
    const int ticksAtReturn = autoRefreshTicks_;
    // Up to 10000 ms for 12 more ticks, so the recording takes in replies from the new meter too.
    ASSERT_TRUE(WaitFor([&] { return autoRefreshTicks_ >= ticksAtReturn + 12; }, 10000));

    QAction& entry = *window().findChild<QAction*>("recordAction");
    // The entry still offers stopping only while the recording runs; triggering it ends the
    // recording before the count is taken.
    ASSERT_EQ(ToUtf8(entry.text()), "停止记录") << "the recording stopped by itself";
    entry.trigger();
    const int shownWhileRecording = shown - shownBefore;
    const std::vector<TracedReply>& secondMeter = Replies();
    AddWholeReplies(secondMeter, 0, whole);
    // Requires at least one damaged reply after the restart, so the check covers damaged replies
    // from both meters.
    ASSERT_TRUE(std::any_of(secondMeter.begin(), secondMeter.end(), [](const TracedReply& r) {
        return !CarriesWholeReply(r);
    })) << "no damaged reply came after the restart";

    const std::string text = FileText(path);
    ASSERT_TRUE(text.starts_with(kBom));
    const std::vector<std::string> lines = Lines(text.substr(kBom.size()));
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> header = CsvFields(lines[0]);
    ASSERT_EQ(header.size(), 51u);
    EXPECT_EQ(header[0], "时间");
    EXPECT_EQ(header[1 + 0x03], "0003H 当前电压值 (V)");
    EXPECT_EQ(header[1 + 0x2E], "002EH ROM_Ah_Addr,ROM_Ah_Next");

    const size_t readings = lines.size() - 1;
    EXPECT_EQ(readings, static_cast<size_t>(shownWhileRecording)) << "one line per reply shown";
    // Across 24 ticks at most about a fifth of the replies are damaged, so 16 lines leaves room
    // for timing slack.
    EXPECT_GE(readings, 16u) << "24 ticks with every fifth reply damaged";
    // In the order the meters sent them; only the reply the kill may have cut off can be missing.
    size_t next = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i]);
        const std::vector<std::string> fields = CsvFields(lines[i]);
        ASSERT_LT(next, whole.size()) << "a line with no reply traced for it";
        std::string mismatch = Mismatch(fields, header, whole[next]);
        // If the line does not match the first meter's last reply, that reply was cut off and
        // never shown, so the line is checked against the next one. For example, with ten whole
        // replies from the first meter (index 9), a line matching whole[10] moves `next` to 10.
        if (!mismatch.empty() && next == lastOfFirstMeter) mismatch = Mismatch(fields, header, whole[++next]);
        ASSERT_EQ(mismatch, "") << "reply " << next << " of " << whole.size();
        // The time cell has the length of an ISO 8601 time with milliseconds and a UTC offset: 29
        // characters.
        EXPECT_EQ(fields[0].size(), std::string("2026-12-13T22:14:50.123+01:00").size()) << fields[0];
        ++next;
    }
    // `next` must pass the first meter's replies, so at least one line came from the meter started
    // again.
    EXPECT_GT(next, lastOfFirstMeter + 1) << "nothing was recorded from the meter started again";
}

}  // namespace
