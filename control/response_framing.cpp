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
    std::string text = DecimalText(value);
    const bool wasGreen = window.Colour(control::kLamp) == LampGreen;
    if (!wasGreen) window.SetColour(control::kLamp, LampGreen);
    NoteAnswer(host);
    if (link.receivePaused == 0) {
        link.byteCount += 1;
        if (link.byteCount < kReplyLength) {
            text += ',';
        } else {
            link.frameReady = 1;
            link.byteCount = 0;
        }
        window.AppendContent(control::kReceiveBuffer, text);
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
