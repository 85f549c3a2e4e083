#include "control/connection.h"

#include <string>

#include "control/frame_decoding.h"
#include "control/frame_collector.h"
#include "control/refresh_hold.h"
#include "control/refresh_scheduling.h"
#include "control/remembered_settings.h"
#include "interfaces/control_names.h"
#include "interfaces/serial_port.h"
#include "interfaces/window.h"
#include "link/messages.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "link/response_timeout.h"

namespace {

// A replugged adapter is looked for no more often than this.
constexpr int kReconnectPeriodMs = 1000;

int NumberIn(const Host& host, std::string_view comboBox) {
    return static_cast<int>(NumberOfText(host.window.CurrentText(comboBox)));
}

// "COM3 (/dev/ttyUSB2)": the port as the user chose it and the device behind it.
std::string PortPlace(const Host& host, int portNumber) {
    std::string place = "COM" + DecimalText(portNumber);
    const std::string device = host.port.DeviceName();
    // Where the device is the port itself (\\.\COM3 on Windows) its name adds nothing.
    if (!device.empty() && !device.ends_with("\\" + place)) place += " (" + device + ")";
    return place;
}

// Kept from the connect, so the tooltip names the line in use even after the
// lists change, without asking the port on every reply.
void NoteLine(Host& host, int portNumber, int baudRate) {
    host.link.linePort = portNumber;
    host.link.lineBaud = baudRate;
    host.link.lineName =
        Say(Message::LineAtRate, {{"port", PortPlace(host, portNumber)}, {"baud", DecimalText(baudRate)}});
    SetLineRate(host.session.collector, baudRate);
}

void StopResponseTimer(Host& host) {
    LinkState& link = host.link;
    host.window.SetTimerPeriod(control::kResponseTimer, 0);
    link.responsePending = 0;
    link.responseOverdue = 0;
    link.unansweredRequests = 0;
    link.silentSince.reset();
}

void EndReconnectWatch(Host& host) {
    host.link.reconnectWatch = 0;
    host.window.SetTimerPeriod(control::kReconnectTimer, 0);
}

void Disconnect(Host& host) {
    host.port.Close();
    ShowLamp(host, LampState::Disconnected);
    host.window.SetCaption(control::kConnectButton, kConnectCaption);
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.window.SetChecked(control::kAutoRefreshBox, false);
    StopResponseTimer(host);
    host.link.awaitedAddress.reset();
    host.link.reconnectedAt.reset();
    StopAwaiting(host.session.collector);
}

// The port has opened: as a click on 联机 leaves it.
void Connected(Host& host) {
    host.link.rejectedReplies = 0;
    host.link.lineProblem.clear();
    ShowLamp(host, LampState::Ready);
    SaveSettings(host);
}

void TellSent(Host& host, std::span<const std::uint8_t> bytes) {
    if (host.listeners.sent) host.listeners.sent(host.now(), bytes);
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A request goes out while the lamp is green, or when the last one went unanswered.
bool MaySend(const Host& host) { return host.session.lamp == LampState::Ready || host.link.responseOverdue == 1; }

// The answer to our request is coming in and its time is not up, or one has
// just ended and the line is not yet quiet: a new request now would cut it
// off, or be answered into its tail.
bool AnswerUnderway(const Host& host) {
    const FrameCollector& collector = host.session.collector;
    if (!Collecting(host)) return false;
    if (collector.awaited) return host.link.responsePending == 1 && !collector.bytes.empty();
    return !LineSettled(collector, NowMicros(host));
}

// A request asked for just after an answer waits out the few milliseconds of
// silence the line needs, rather than being lost.
void WaitForQuietLine(Host& host) {
    const FrameCollector& collector = host.session.collector;
    if (collector.awaited || !collector.lastByteAt) return;
    const Micros left = *collector.lastByteAt + FrameGap(collector) - NowMicros(host);
    if (left > Micros(0)) host.window.Delay(static_cast<int>((left.count() + 999) / 1000));
}

// An answer that the line's silence has ended by now, though no timer has
// said so yet, is dealt with before anything new goes out.
void EndSilentAnswer(Host& host) {
    host.session.completed = CollectSilence(host.session.collector, NowMicros(host));
    if (host.session.completed) DecodeFrame(host);
}

// "last good reply at 14:03:27" or "no good reply yet".
std::string LastGoodReply(const LinkState& link) {
    return link.lastGoodReply ? Say(Message::LastGoodReplyAt, {{"time", ClockText(*link.lastGoodReply)}})
                              : Say(Message::NoGoodReplyYet);
}

}  // namespace

void OnConnectClicked(Host& host) {
    Window& window = host.window;
    // The user has taken over from the watch for a lost device.
    EndReconnectWatch(host);
    if (window.Caption(control::kConnectButton) == kConnectCaption) {
        const int portNumber = NumberIn(host, control::kPortNumber);
        const int baudRate = NumberIn(host, control::kBaudRate);
        host.port.SetPortNumber(portNumber);
        host.port.SetBaudRate(baudRate);
        NoteLine(host, portNumber, baudRate);
        host.link.reconnectedAt.reset();
        if (host.port.Open()) {
            Connected(host);
        } else {
            host.link.lineProblem = Say(Message::PortOpenFailed,
                                        {{"port", PortPlace(host, portNumber)}, {"reason", host.port.OpenError()}});
            ShowLamp(host, LampState::Waiting);
        }
        window.SetCaption(control::kConnectButton, kDisconnectCaption);
    } else {
        Disconnect(host);
    }
    ShowLampState(host);
}

void SendReadRequest(Host& host) {
    LinkState& link = host.link;
    FrameCollector& collector = host.session.collector;
    if (Collecting(host)) {
        EndSilentAnswer(host);
        WaitForQuietLine(host);
    }
    if (AnswerUnderway(host)) return;
    BuildReadRequest(link, NumberIn(host, control::kDeviceId));
    // Bytes still gathered now are a reply that never completed: it is dropped.
    if (!collector.bytes.empty() && Collecting(host)) {
        link.rejectedReplies += 1;
        if (host.listeners.received) {
            const int asked = link.awaitedAddress.value_or(-1);
            host.listeners.received(
                host.now(), collector.bytes,
                link.awaitedAddress ? CheckReadReply(collector.bytes, asked) : ReplyVerdict::Unasked);
        }
    }
    StopAwaiting(collector);
    link.receivePaused = 0;
    if (MaySend(host)) {
        host.port.Send(*link.requestFrame);
        TellSent(host, *link.requestFrame);
        link.awaitedAddress = (*link.requestFrame)[0];
        AwaitAnswer(collector, *link.requestFrame, NowMicros(host));
        StartResponseTimer(host);
    }
    ShowLamp(host, LampState::Waiting);
    ShowLampState(host);
}

void OnModeSwitchClicked(Host& host) {
    if (MaySend(host)) {
        host.port.SendText("RQMB");
        TellSent(host, BytesOf("RQMB"));
        StartResponseTimer(host);
    }
    // The meter answers a text command with no frame.
    StopAwaiting(host.session.collector);
    ShowLamp(host, LampState::Waiting);
    ShowLampState(host);
}

void OnSendPasswordClicked(Host& host) {
    const std::string command = "pwd=" + host.window.Content(control::kPasswordBox);
    host.port.SendText(command);
    // The traffic list shows that the password went, never the password.
    TellSent(host, BytesOf("pwd=" + std::string(command.size() - 4, '*')));
    SendReadRequest(host);
}

void OnDeviceLost(Host& host) {
    LinkState& link = host.link;
    // Not a click: with no connection there is nothing to take down.
    if (host.window.Caption(control::kConnectButton) == kConnectCaption) return;
    link.lineProblem = Say(Message::DeviceLost, {{"port", link.lineName}});
    link.refreshBeforeLoss = host.window.Checked(control::kAutoRefreshBox);
    Disconnect(host);
    link.reconnectWatch = 1;
    host.window.SetTimerPeriod(control::kReconnectTimer, kReconnectPeriodMs);
    ShowLampState(host);
}

void StartResponseTimer(Host& host) {
    LinkState& link = host.link;
    link.responsePending = 1;
    link.responseOverdue = 0;
    link.lastSentAt = host.now();
    host.window.SetTimerPeriod(control::kResponseTimer, ResponseTimeoutMs(link.lineBaud));
}

void OnResponseTimeout(Host& host) {
    LinkState& link = host.link;
    host.window.SetTimerPeriod(control::kResponseTimer, 0);
    if (link.responsePending == 0) return;
    // An answer has begun: the line's silence decides when it is over.
    const FrameCollector& collector = host.session.collector;
    if (collector.awaited && !collector.bytes.empty() && Collecting(host)) {
        EndSilentAnswer(host);
        const std::optional<Micros> due = SilenceDue(collector);
        if (due && collector.awaited) {
            const long long ms = (*due - NowMicros(host)).count() / 1000 + 1;
            host.window.SetTimerPeriod(control::kResponseTimer, static_cast<int>(ms));
        }
        ShowLampState(host);
        return;
    }
    link.responsePending = 0;
    link.responseOverdue = 1;
    if (link.unansweredRequests == 0) link.silentSince = link.lastSentAt;
    link.unansweredRequests += 1;
    if (host.listeners.unanswered) host.listeners.unanswered(host.now());
    ShowLampState(host);
}

void NoteAnswer(Host& host) {
    LinkState& link = host.link;
    link.unansweredRequests = 0;
    link.silentSince.reset();
    // An awaited frame is complete only with its end (see NoteReplyComplete);
    // a text command is answered by any byte.
    if (link.responsePending == 1 && host.session.collector.awaited && Collecting(host)) return;
    NoteReplyComplete(host);
}

void NoteReplyComplete(Host& host) {
    if (host.link.responsePending == 0 && host.link.responseOverdue == 0) return;
    StopResponseTimer(host);
}

void OnReconnectTimer(Host& host) {
    LinkState& link = host.link;
    if (link.reconnectWatch == 0 || NumberIn(host, control::kPortNumber) != link.linePort) {
        // The user picked another port: the lost one is no longer wanted.
        EndReconnectWatch(host);
        return;
    }
    host.port.SetPortNumber(link.linePort);
    host.port.SetBaudRate(link.lineBaud);
    if (!host.port.Open()) return;
    EndReconnectWatch(host);
    Connected(host);
    link.reconnectedAt = host.now();
    host.window.SetCaption(control::kConnectButton, kDisconnectCaption);
    if (link.refreshBeforeLoss) {
        host.window.SetChecked(control::kAutoRefreshBox, true);
        ApplyRefreshInterval(host);
    }
    ShowLampState(host);
}

void ShowLampState(Host& host) {
    const LinkState& link = host.link;
    const Window& window = host.window;
    std::string text;
    const bool connectNext = window.Caption(control::kConnectButton) == kConnectCaption;
    if (connectNext) {
        text = Say(Message::LampNotConnected);
    } else if (!link.lineProblem.empty()) {
        // A failed open leaves the caption at "断开": the reason says what happened and what to do.
    } else if (host.session.lamp == LampState::Ready) {
        text = Say(Message::LampReady, {{"port", link.lineName}});
    } else if (link.unansweredRequests > 0) {
        text =
            Say(Message::LampSilent,
                {{"port", link.lineName},
                 {"since", ClockText(*link.silentSince)},
                 {"requests", SayCount(Message::RequestCountOne, Message::RequestCountMany, link.unansweredRequests)},
                 {"last_good", LastGoodReply(link)}});
    } else {
        text = Say(Message::LampWaiting, {{"port", link.lineName}});
    }
    if (!link.lineProblem.empty()) text += (text.empty() ? "" : "\n") + link.lineProblem;
    // Each further line is appended, not built as "\n" + text: g++ 12 warns
    // falsely (-Wrestrict) about that form in optimised builds.
    const auto line = [&text](const std::string& more) {
        text += '\n';
        text += more;
    };
    if (!connectNext && link.reconnectedAt) {
        line(Say(Message::LampReconnected, {{"time", ClockText(*link.reconnectedAt)}}));
    }
    if (!link.settingsProblem.empty()) line(link.settingsProblem);
    if (!link.recordingNote.empty()) line(link.recordingNote);
    // An edit stops the auto-refresh timer until its read-back: a recording gets no lines meanwhile.
    const bool held = RefreshHeldByEdit(host);
    if (held) line(Say(Message::LampRefreshHeldByEdit));
    line(Say(Message::LampRejectedReplies, {{"count", DecimalText(link.rejectedReplies)}}));
    host.window.SetToolTip(control::kLamp, text);
    if (host.listeners.refreshHeld) host.listeners.refreshHeld(held);
}

void ShowLamp(Host& host, LampState lamp) {
    host.session.lamp = lamp;
    host.window.SetColour(control::kLamp, LampColour(lamp));
}

bool Collecting(const Host& host) {
    const FrameCollector& collector = host.session.collector;
    constexpr std::uint8_t kWriteFunction = 6;
    // While an edit is open nothing is gathered, except the answer to its write.
    return host.link.receivePaused == 0 || (collector.awaited && collector.awaited->request.size() > 1 &&
                                            collector.awaited->request[1] == kWriteFunction);
}
