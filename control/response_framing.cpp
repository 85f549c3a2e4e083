#include "control/response_framing.h"

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "control/frame_decoding.h"

void OnByteReceived(Host& host, int value) {
    LinkState& link = host.link;
    Window& window = host.window;
    const std::string text = DecimalText(value);
    const bool wasGreen = window.Colour(control::kLamp) == LampGreen;
    window.SetColour(control::kLamp, LampGreen);
    NoteAnswer(host);
    if (link.receivePaused == 0) {
        link.byteCount += 1;
        std::string buffer = window.Content(control::kReceiveBuffer);
        buffer += text;
        if (link.byteCount < kReplyLength) {
            buffer += ',';
        } else {
            link.frameReady = 1;
            link.byteCount = 0;
        }
        window.SetContent(control::kReceiveBuffer, buffer);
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
