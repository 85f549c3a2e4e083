// Byte streams, read requests, well-formed replies and edits of the table, in
// any order, run through the program on its in-memory fakes and through an
// independent model of what it must do (program_model.h). After each step the
// frames sent, the count of ignored replies and, wherever the table may have
// changed, every cell of every row must agree; the sanitizers catch the rest.
// The input's format is in fuzz_input.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "control/connection.h"
#include "control/frame_collector.h"
#include "control/refresh_scheduling.h"
#include "control/register_editing.h"
#include "control/response_framing.h"
#include "interfaces/control_names.h"
#include "link/number_texts.h"
#include "tests/fakes/test_host.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/program_model.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "framing_fuzz: %s\n", what);
        std::abort();
    }
}

struct Run {
    explicit Run(std::span<const std::uint8_t> input) : input(input) {
        t.host.now = [this] { return clock; };
    }

    TestHost t;
    ProgramModel model;
    std::span<const std::uint8_t> input;
    size_t next = 0;
    size_t framesChecked = 0;
    TimePoint clock = std::chrono::system_clock::from_time_t(1'700'000'000);

    bool More() const { return next < input.size(); }
    std::uint8_t Take() { return More() ? input[next++] : 0; }
    bool LampIsGreen() { return t.window.Colour(control::kLamp) == LampGreen; }

    const FrameCollector& Collector() const { return t.host.session.collector; }
    void MoveTo(Micros at) {
        const auto to = TimePoint(std::chrono::duration_cast<TimePoint::duration>(at));
        if (to > clock) clock = to;
    }
    // Bytes come one a character, and after the request that is out.
    void NextByteTime() {
        MoveTo(MicrosOf(clock) + Collector().charTime);
        if (Collector().awaited) MoveTo(Collector().awaited->sentAt);
    }
    // A click or tick comes after the line has been quiet for the frame gap.
    void QuietLine() {
        if (Collector().lastByteAt) MoveTo(*Collector().lastByteAt + FrameGap(Collector()));
    }
};

void CheckTable(Run& run) {
    const auto& shown = run.t.window.rows;
    Check(shown.size() == (run.model.tableShown ? run.model.rows.size() : 0), "the table has the wrong number of rows");
    for (size_t a = 0; a < shown.size(); ++a) {
        for (size_t column = 0; column < 5; ++column) {
            if (shown[a][column] == run.model.rows[a][column]) continue;
            std::fprintf(stderr, "framing_fuzz: row %zu column %zu shows \"%s\", expected \"%s\"\n", a, column,
                         shown[a][column].c_str(), run.model.rows[a][column].c_str());
            std::abort();
        }
    }
}

void CheckLine(Run& run) {
    const auto& sent = run.t.port.sent;
    Check(sent.size() == run.model.sent.size(), "a different number of frames went out than the rules allow");
    for (; run.framesChecked < sent.size(); ++run.framesChecked) {
        Check(sent[run.framesChecked] == run.model.sent[run.framesChecked], "a frame went out with the wrong bytes");
    }
    Check(run.t.host.session.rejectedReplies == run.model.ignoredReplies, "the count of ignored replies is off");
}

void Arrive(Run& run, std::uint8_t byte) {
    run.NextByteTime();
    OnByteReceived(run.t.host, byte);
    Check(run.LampIsGreen(), "a received byte left the lamp not green");
    if (ByteArrives(run.model, byte)) CheckTable(run);
    Check(!run.t.host.session.completed, "a completed frame was left undealt with");
}

void ReadRequest(Run& run) {
    run.QuietLine();
    const bool held = !ReadRequested(run.model, run.LampIsGreen());
    SendReadRequest(run.t.host);
    if (!held) Check(!run.LampIsGreen(), "the lamp is green while a request is out");
}

void PostEditTimer(Run& run) {
    if (run.t.window.Period(control::kPostEditTimer) == 0) return;
    run.QuietLine();
    // The write's answer is not in yet: the read-back waits for the next tick.
    if (!run.model.responsePending) {
        // Two requests, the second held back by the red lamp the first leaves.
        ReadRequested(run.model, run.LampIsGreen());
        ReadRequested(run.model, false);
    }
    OnPostEditTimer(run.t.host);
}

void WriteStep(Run& run, void (*handler)(Host&), bool applies) {
    const bool wrote = applies && WriteApplied(run.model);
    handler(run.t.host);
    if (applies)
        Check(!std::holds_alternative<WritePending>(run.t.program().edit),
              "a write is still pending after it was applied");
    if (wrote) Check(!run.LampIsGreen(), "the lamp is green after a write went out");
}

void ListFocus(Run& run) {
    const bool paused = run.model.receivePaused;
    WriteStep(run, OnListFocus, paused);
    if (paused) Check(run.t.window.Period(control::kPostEditTimer) == 100, "no read-back armed after an edit");
}

void Edit(Run& run) {
    const int row = run.Take() % 50;
    const std::uint8_t length = run.Take() % 16;
    auto& shown = run.t.window.rows;
    std::string title;
    if (length == fuzz_input::kTitleUnchanged) {
        title = shown.empty() ? "" : shown[static_cast<size_t>(row)][0];
    } else if (length == fuzz_input::kTitleBlank) {
        title = " ";
    } else {
        for (int k = 0; k < length; ++k) title += fuzz_input::kTitleCharacters[run.Take() % 32];
    }
    // Only a row that is there can be edited.
    if (shown.empty()) return;
    TitleEdited(run.model, row, title);
    OnEditBegin(run.t.host, row);
    shown[static_cast<size_t>(row)][0] = title;
    OnEditEnd(run.t.host, row);
}

void WellFormedReply(Run& run, std::uint8_t head) {
    const int address =
        head >= fuzz_input::kReplyFromOther ? run.Take() : run.model.awaitedAddress.value_or(run.model.slaveAddress);
    Bytes reply{static_cast<std::uint8_t>(address), 3, 100};
    for (int k = 0; k < 100; ++k) reply.push_back(run.Take());
    const std::uint16_t crc = IndependentCrc(reply.data(), reply.size());
    reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    for (std::uint8_t b : reply) Arrive(run, b);
}

}  // namespace

// Every run allocates a few thousand small strings: filling each, recording
// each one's full stack and keeping 256 MB of freed memory aside cost more than
// half the time; a short stack and a smaller quarantine still name the fault.
extern "C" const char* __asan_default_options() {
    return "max_malloc_fill_size=0:malloc_context_size=4:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Run run({data, size});
    run.t.port.opens = true;
    OnConnectClicked(run.t.host);
    Check(run.LampIsGreen(), "the lamp is not green after connecting");
    run.model.slaveAddress = static_cast<int>(NumberOfText(run.t.window.CurrentText(control::kDeviceId)));
    while (run.More()) {
        const std::uint8_t head = run.Take();
        if (head < fuzz_input::kReadRequest) {
            for (int n = 0; n < head && run.More(); ++n) Arrive(run, run.Take());
        } else if (head < fuzz_input::kPostEditTimer) {
            ReadRequest(run);
        } else if (head < fuzz_input::kListFocus) {
            PostEditTimer(run);
        } else if (head < fuzz_input::kCurrentItem) {
            ListFocus(run);
        } else if (head < fuzz_input::kEdit) {
            WriteStep(run, OnCurrentItemChanged, true);
        } else if (head < fuzz_input::kReply) {
            Edit(run);
        } else {
            WellFormedReply(run, head);
        }
        CheckLine(run);
    }
    CheckTable(run);
    return 0;
}
