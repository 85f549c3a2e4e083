#include "control/frame_decoding.h"

#include <array>
#include <string>

#include "control/connection.h"
#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "link/number_texts.h"
#include "registers/reply_decoding.h"

namespace {

// The first kReplyLength decimal numbers of the receive buffer as bytes;
// false when it holds fewer.
bool ReplyBytes(std::string_view buffer, std::array<std::uint8_t, kReplyLength>& reply) {
    for (size_t k = 0; k < reply.size(); ++k) {
        const size_t comma = buffer.find(',');
        if (comma == std::string_view::npos && k + 1 < reply.size()) return false;
        reply[k] = static_cast<std::uint8_t>(NumberOfText(buffer.substr(0, comma)));
        if (comma != std::string_view::npos) buffer.remove_prefix(comma + 1);
    }
    return true;
}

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
    NoteReplyComplete(host);
    std::array<std::uint8_t, kReplyLength> reply{};
    if (ReplyBytes(host.window.Content(control::kReceiveBuffer), reply)) {
        // Only the answer to the read request that is out counts: anything else
        // (damaged, another meter's, a second copy) would pass for a reading.
        const ReplyVerdict verdict =
            link.awaitedAddress ? CheckReadReply(reply, *link.awaitedAddress) : ReplyVerdict::Unasked;
        const bool answered = verdict == ReplyVerdict::Good;
        if (host.listeners.received) host.listeners.received(host.now(), reply, verdict);
        if (answered) {
            link.awaitedAddress.reset();
            link.lastGoodReply = host.now();
            // The rows now show the meter's values, not the title an edit ended with.
            link.writePending = 0;
            DecodedReply decoded = DecodeReply(reply, {link.unitTable, link.decimalsTable, link.remarkTable});
            ShowRows(host, decoded);
            if (host.listeners.shown) host.listeners.shown(*link.lastGoodReply, decoded);
            link.decimalsTable.at(kVoltageRegister) = std::move(decoded.voltageDecimals);
            link.decimalsTable.at(kCurrentRegister) = std::move(decoded.currentDecimals);
            link.decimalsTable.at(kTyreCircumferenceRegister) = std::move(decoded.tyreDecimals);
        } else {
            link.rejectedReplies += 1;
        }
    }
    link.frameReady = 0;
    host.window.SetContent(control::kReceiveBuffer, "");
}

Bytes BufferedBytes(std::string_view buffer) {
    Bytes bytes;
    while (!buffer.empty()) {
        const size_t comma = buffer.find(',');
        bytes.push_back(static_cast<std::uint8_t>(NumberOfText(buffer.substr(0, comma))));
        if (comma == std::string_view::npos) break;
        buffer.remove_prefix(comma + 1);
    }
    return bytes;
}
