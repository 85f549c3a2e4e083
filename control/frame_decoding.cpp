#include "control/frame_decoding.h"

#include <utility>
#include <variant>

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
    const ReplyVerdict verdict =
        session.awaitedAddress ? CheckReadReply(reply, *session.awaitedAddress) : ReplyVerdict::Unasked;
    if (host.listeners.received) host.listeners.received(host.now(), reply, verdict);
    if (verdict != ReplyVerdict::Good) {
        session.rejectedReplies += 1;
        return;
    }
    session.awaitedAddress.reset();
    session.lastGoodReply = host.now();
    // The rows now show the meter's values, not the title an edit ended with.
    if (std::holds_alternative<WritePending>(program.edit)) program.edit = NoEdit{};
    DecodedReply decoded = DecodeReply(reply, {program.unitTable, program.decimalsTable, program.remarkTable});
    ShowRows(host, decoded);
    if (host.listeners.shown) host.listeners.shown(*session.lastGoodReply, decoded);
    program.decimalsTable.at(kVoltageRegister) = std::move(decoded.voltageDecimals);
    program.decimalsTable.at(kCurrentRegister) = std::move(decoded.currentDecimals);
    program.decimalsTable.at(kTyreCircumferenceRegister) = std::move(decoded.tyreDecimals);
}
