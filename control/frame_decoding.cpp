#include "control/frame_decoding.h"

#include <utility>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "registers/reply_decoding.h"

namespace {

constexpr std::uint8_t kReadFunction = 3;

void ShowRows(Host& host, const DecodedReply& decoded) {
    Window& window = host.window;
    for (int a = 0; a < kRegisterCount; ++a) {
        const DecodedRow& row = decoded.rows[static_cast<size_t>(a)];
        window.DeleteRow(control::kRegisterList, a);
        window.InsertRow(control::kRegisterList, a, row.title);
        if (row.value) window.SetCellText(control::kRegisterList, a, 1, *row.value);
        window.SetCellText(control::kRegisterList, a, 2, row.bytes);
        window.SetCellText(control::kRegisterList, a, 3, row.address);
        window.SetCellText(control::kRegisterList, a, 4, row.remark);
    }
}

}  // namespace

void DecodeFrame(Host& host) {
    LinkState& link = host.link;
    std::optional<CollectedFrame> completed = std::exchange(host.session.completed, std::nullopt);
    if (!completed) return;
    NoteReplyComplete(host);
    // A write's echo shows nothing: the read-back that follows shows what the meter holds.
    if (completed->request.size() > 1 && completed->request[1] != kReadFunction) return;
    const Bytes& reply = completed->bytes;
    // Only the answer to the read request that is out counts: anything else
    // (damaged, another meter's, a second copy) would pass for a reading.
    const ReplyVerdict verdict =
        link.awaitedAddress ? CheckReadReply(reply, *link.awaitedAddress) : ReplyVerdict::Unasked;
    if (host.listeners.received) host.listeners.received(host.now(), reply, verdict);
    if (verdict != ReplyVerdict::Good) {
        link.rejectedReplies += 1;
        return;
    }
    link.awaitedAddress.reset();
    link.lastGoodReply = host.now();
    // The rows now show the meter's values, not the title an edit ended with.
    link.writePending = 0;
    const DecodedReply decoded = DecodeReply(reply, host.registerMap);
    ShowRows(host, decoded);
    if (host.listeners.shown) host.listeners.shown(*link.lastGoodReply, decoded);
    KeepReplyDecimals(host.registerMap, decoded);
}
