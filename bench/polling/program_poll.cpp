// program_poll: the whole program polling a meter by auto-refresh, set up as
// a user does it (COM1 mapped to the device, the baud rate picked, 联机, the
// interval typed and the check box ticked), on offscreen Qt. At the end it
// prints key=value lines:
//   ticks      auto-refresh ticks
//   decoded    replies decoded into the table
//   ignored    replies the program ignored as damaged, foreign or unfinished
//   reconnects disconnect-and-connect rounds after the lamp stayed red
//   wrong      tables shown that no whole reply in the trace carried
//   cpu_us_per_decoded, rss_start_kb, rss_end_kb
// Counting starts once the first reply has been shown; at the end the polls
// stop and the answer to the last one is waited for.
//
//   QT_QPA_PLATFORM=offscreen program_poll --device PATH [--baud N] [--interval S]
//       [--seconds S] [--trace FILE] [--reconnect-after S]
//
// --trace checks every table shown against the meter's trace file;
// --reconnect-after reconnects, as a user would, when no byte has come for
// that many seconds. Exit status: 0 done, 1 a wrong table was shown, 2 could
// not start polling, 3 the line went away.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

#include "interfaces/control_names.h"
#include "app/qt/program.h"
#include "app/qt/text.h"
#include "tests/e2e/meter_trace.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PollOptions {
    std::string device;
    std::string baud = "115200";
    std::string interval = "0.05";  // as typed into the interval box
    double seconds = 30;
    std::string trace;
    double reconnectAfter = 0;  // 0: never
};

std::optional<PollOptions> Parse(int argc, char** argv) {
    std::map<std::string, std::string> given;
    for (int i = 1; i + 1 < argc; i += 2) given[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || !given.contains("--device")) return std::nullopt;
    PollOptions o;
    try {
        for (const auto& [name, value] : given) {
            if (name == "--device")
                o.device = value;
            else if (name == "--baud")
                o.baud = value;
            else if (name == "--interval")
                o.interval = value;
            else if (name == "--seconds")
                o.seconds = std::stod(value);
            else if (name == "--trace")
                o.trace = value;
            else if (name == "--reconnect-after")
                o.reconnectAfter = std::stod(value);
            else
                return std::nullopt;
        }
    } catch (const std::exception&) {  // a number that is none
        return std::nullopt;
    }
    return o;
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

double CpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](timeval t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// Runs the event loop until `done` holds or `milliseconds` have passed.
template <class Done>
bool RunUntil(Done done, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class Poller {
public:
    Poller(Program& program, const PollOptions& options) : program_(program), options_(options) {
        if (!options.trace.empty()) trace_.emplace(options.trace);
    }

    bool Start() {
        QtWindow& window = program_.window();
        auto& baud = window.Control<QComboBox>(control::kBaudRate);
        baud.setCurrentIndex(baud.findText(QString::fromStdString(options_.baud)));
        window.SetContent(control::kIntervalBox, options_.interval);
        if (!Connect()) return false;
        // Connected after the program's own bindings: these run once the program has handled the event.
        QObject::connect(&program_.port(), &QtSerialPort::bytesReceived, &window, [this] { AfterArrival(); });
        QObject::connect(&window.Control<QTimer>(control::kAutoRefreshTimer), &QTimer::timeout, &window,
                         [this] { AfterTick(); });
        QObject::connect(&program_.port(), &QtSerialPort::deviceLost, &window, [this] {
            lineLost_ = true;
            QCoreApplication::quit();
        });
        lastByte_ = Clock::now();
        if (!RunUntil([this] { return decoded_ > 0; }, 5000)) {
            std::fprintf(stderr, "program_poll: no reply shown within 5 s\n");
            return false;
        }
        ticks_ = decoded_ = reconnects_ = 0;
        ignoredBefore_ = -Session().rejectedReplies;
        return true;
    }

    // Stops the polls and lets the answer to the last one come in (1 s at most).
    void Finish() {
        Press(control::kAutoRefreshBox);
        const MeterSession& session = program_.host().session;
        RunUntil([&] { return session.lamp == LampState::Ready && session.collector.bytes.empty(); }, 1000);
    }

    bool LineLost() const { return lineLost_; }
    int Wrong() const { return wrong_; }

    void Print(double cpuMicros, long rssStart, long rssEnd) const {
        std::printf("ticks=%ld\ndecoded=%ld\nignored=%ld\nreconnects=%ld\nwrong=%d\n", ticks_, decoded_,
                    ignoredBefore_ + Session().rejectedReplies, reconnects_, wrong_);
        std::printf("cpu_us_per_decoded=%.1f\nrss_start_kb=%ld\nrss_end_kb=%ld\n",
                    decoded_ > 0 ? cpuMicros / static_cast<double>(decoded_) : 0.0, rssStart, rssEnd);
    }

private:
    const MeterSession& Session() const { return program_.host().session; }
    void Press(std::string_view button) { program_.window().Control<QAbstractButton>(button).click(); }

    bool Connect() {
        Press(control::kConnectButton);
        if (program_.window().Colour(control::kLamp) != LampGreen) {
            std::fprintf(stderr, "program_poll: could not connect: %s\n",
                         ToUtf8(program_.window().Control<QWidget>(control::kLamp).toolTip()).c_str());
            return false;
        }
        Press(control::kAutoRefreshBox);  // disconnecting cleared it
        rejectedSeen_ = 0;
        return true;
    }

    void AfterArrival() {
        lastByte_ = Clock::now();
        const MeterSession& session = Session();
        // A reply shown moves the time of the last good one.
        if (session.lastGoodReply != lastGoodSeen_) {
            lastGoodSeen_ = session.lastGoodReply;
            ++decoded_;
            if (trace_) CheckShownTable();
        }
        rejectedSeen_ = session.rejectedReplies;
    }

    void AfterTick() {
        ++ticks_;
        rejectedSeen_ = Session().rejectedReplies;
        const double silentFor = std::chrono::duration<double>(Clock::now() - lastByte_).count();
        if (options_.reconnectAfter <= 0 || silentFor < options_.reconnectAfter) return;
        ignoredBefore_ += Session().rejectedReplies;  // connecting starts the count afresh
        Press(control::kConnectButton);
        ++reconnects_;
        lastByte_ = Clock::now();
        if (!Connect()) QCoreApplication::exit(2);
    }

    void CheckShownTable() {
        for (const TracedReply& reply : trace_->ReadNew().replies) {
            if (!CarriesWholeReply(reply)) continue;
            recentWhole_.push_back(reply.values);
            if (recentWhole_.size() > 64) recentWhole_.pop_front();
        }
        RegisterValues shown{};
        for (int row = 0; row < 50; ++row) {
            shown[static_cast<size_t>(row)] =
                static_cast<std::uint16_t>(std::stoi(program_.window().RowTitle(control::kRegisterList, row)));
        }
        if (std::find(recentWhole_.begin(), recentWhole_.end(), shown) != recentWhole_.end()) return;
        if (++wrong_ <= 5) {
            std::fprintf(stderr, "program_poll: shown a table that no recent whole reply carried:");
            for (const std::uint16_t value : shown) std::fprintf(stderr, " %u", unsigned{value});
            std::fprintf(stderr, "\n");
        }
    }

    Program& program_;
    const PollOptions& options_;
    std::optional<TraceFollower> trace_;
    std::deque<RegisterValues> recentWhole_;
    Clock::time_point lastByte_;
    long ticks_ = 0;
    long decoded_ = 0;
    long reconnects_ = 0;
    long ignoredBefore_ = 0;
    int rejectedSeen_ = 0;
    std::optional<TimePoint> lastGoodSeen_;
    int wrong_ = 0;
    bool lineLost_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<PollOptions> options = Parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: program_poll --device PATH [--baud N] [--interval S] [--seconds S] [--trace FILE] "
                     "[--reconnect-after S]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;  // a throw-away settings directory with COM1 mapped to the device
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QSettings(settings.filePath("QAVN_30517.ini"), QSettings::IniFormat)
        .setValue("Ports/COM1", QString::fromStdString(options->device));
    QApplication application(argc, argv);

    Program program;
    program.window().show();
    Poller poller(program, *options);
    if (!poller.Start()) return 2;

    const long rssStart = ResidentKb();
    const double cpuStart = CpuMicros();
    QTimer::singleShot(static_cast<int>(options->seconds * 1000), &application, &QCoreApplication::quit);
    const int status = QApplication::exec();
    if (status == 0 && !poller.LineLost()) poller.Finish();
    const double cpu = CpuMicros() - cpuStart;
    poller.Print(cpu, rssStart, ResidentKb());

    if (status != 0) return status;
    if (poller.LineLost()) {
        std::fprintf(stderr, "program_poll: the meter's line went away\n");
        return 3;
    }
    return poller.Wrong() > 0 ? 1 : 0;
}
