#include "control/frame_decoding.h"

#include <array>
#include <bitset>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "registers/reply_decoding.h"

namespace {

constexpr std::uint8_t kReadFunction = 3;

// Writes only the cells that read differently from what the list shows: a
// reply moves a few values, and every cell written costs the list a repaint.
// A row that was not remade reads as it was shown, and needs no comparing.
// The titles are asked of the list, since the user edits them in place.
void ShowRows(Host& host, const DecodedReply& decoded, const std::bitset<kRegisterCount>& remade) {
    Window& window = host.window;
    std::vector<ShownRow>& shown = host.session.shownRows;
    const bool rebuild = shown.size() != static_cast<size_t>(kRegisterCount);
    if (rebuild) shown.assign(static_cast<size_t>(kRegisterCount), ShownRow{});
    for (int a = 0; a < kRegisterCount; ++a) {
        const DecodedRow& row = decoded.rows[static_cast<size_t>(a)];
        ShownRow& was = shown[static_cast<size_t>(a)];
        if (rebuild || row.title != window.RowTitle(control::kRegisterList, a)) {
            // The list has no other way to set a title; it keeps the row's
            // selection and scroll position across the pair.
            window.DeleteRow(control::kRegisterList, a);
            window.InsertRow(control::kRegisterList, a, row.title);
            was.cells = {};
        } else if (!remade[static_cast<size_t>(a)]) {
            continue;
        }
        const std::array<std::string_view, ShownRow::kCells> cells{row.value ? std::string_view(*row.value) : "",
                                                                   row.bytes, row.address, row.remark};
        for (size_t c = 0; c < ShownRow::kCells; ++c) {
            if (cells[c] == was.cells[c]) continue;
            window.SetCellText(control::kRegisterList, a, static_cast<int>(c) + 1, cells[c]);
            was.cells[c] = cells[c];
        }
    }
}

}  // namespace

void DecodeFrame(Host& host) {
    ProgramState& program = host.program;
    MeterSession& session = host.session;
    std::optional<CollectedFrame> completed = std::exchange(session.completed, std::nullopt);
    if (!completed) return;
    NoteReplyComplete(host);
    // A write's echo shows nothing: the read-back that follows shows what the meter holds.
    if (completed->request.size() > 1 && completed->request[1] != kReadFunction) return;
    const Bytes& reply = completed->bytes;
    // Only the answer to the read request that is out counts: anything else
    // (damaged, another meter's, a second copy) would pass for a reading.
    ReplyVerdict verdict = ReplyVerdict::Unasked;
    if (session.awaitedAddress) {
        // A whole frame's checksum held when the collector took it.
        verdict = completed->end == FrameEnd::Whole ? CheckChecksummedReadReply(reply, *session.awaitedAddress)
                                                    : CheckReadReply(reply, *session.awaitedAddress);
    }
    if (host.listeners.received) host.listeners.received(host.now(), reply, verdict);
    if (verdict != ReplyVerdict::Good) {
        session.rejectedReplies += 1;
        return;
    }
    session.awaitedAddress.reset();
    session.lastGoodReply = host.now();
    // The rows now show the meter's values, not the title an edit ended with.
    if (std::holds_alternative<WritePending>(program.edit)) program.edit = NoEdit{};
    const std::bitset<kRegisterCount> remade = DecodeReplyOver(session.shownReply, reply, host.program.registerMap);
    const DecodedReply& decoded = session.shownReply.reply;
    ShowRows(host, decoded, remade);
    if (host.listeners.shown) host.listeners.shown(*session.lastGoodReply, decoded);
    KeepReplyDecimals(host.program.registerMap, decoded);
}
