#include "control/response_framing.h"

#include <charconv>
#include <string_view>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "control/frame_decoding.h"

void OnByteReceived(Host& host, int value) {
    LinkState& link = host.link;
    Window& window = host.window;
    // The byte's decimal text and its comma, made on the stack: 105 times a reply.
    char text[24];
    char* end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    const bool wasGreen = window.Colour(control::kLamp) == LampGreen;
    if (!wasGreen) window.SetColour(control::kLamp, LampGreen);
    NoteAnswer(host);
    if (link.receivePaused == 0) {
        link.byteCount += 1;
        if (link.byteCount < kReplyLength) {
            *end++ = ',';
        } else {
            link.frameReady = 1;
            link.byteCount = 0;
        }
        window.AppendContent(control::kReceiveBuffer, std::string_view(text, static_cast<size_t>(end - text)));
    }
    if (link.frameReady == 1) {
        const int rejectedBefore = link.rejectedReplies;
        DecodeFrame(host);
        if (link.rejectedReplies != rejectedBefore) {
            ShowLampState(host);
            return;
        }
    }
    // The tooltip only changes with the lamp; keep the per-byte path cheap.
    if (!wasGreen) ShowLampState(host);
}
