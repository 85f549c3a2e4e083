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
#include "messages/messages.h"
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
    host.program.linePort = portNumber;
    host.program.lineBaud = baudRate;
    host.program.lineName =
        Say(Message::LineAtRate, {{"port", PortPlace(host, portNumber)}, {"baud", DecimalText(baudRate)}});
    SetLineRate(host.session.collector, baudRate, std::chrono::milliseconds(host.program.byteTimeoutMs));
}

void StopResponseTimer(Host& host) {
    MeterSession& session = host.session;
    host.window.SetTimerPeriod(control::kResponseTimer, 0);
    session.answer = AnswerWait::None;
    session.unansweredRequests = 0;
    session.silentSince.reset();
}

void EndReconnectWatch(Host& host) {
    host.program.reconnectWatch.reset();
    host.window.SetTimerPeriod(control::kReconnectTimer, 0);
}

void Disconnect(Host& host) {
    host.port.Close();
    ShowLamp(host, LampState::Disconnected);
    host.window.SetCaption(control::kConnectButton, kConnectCaption);
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.window.SetChecked(control::kAutoRefreshBox, false);
    StopResponseTimer(host);
    host.session.awaitedAddress.reset();
    host.program.reconnectedAt.reset();
    StopAwaiting(host.session.collector);
}

// The port has opened: as a click on 联机 leaves it.
void Connected(Host& host) {
    host.session.rejectedReplies = 0;
    host.program.lineProblem.clear();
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
bool MaySend(const Host& host) {
    return host.session.lamp == LampState::Ready || host.session.answer == AnswerWait::Overdue;
}

// The answer to our request is coming in and its time is not up, or one has
// just ended and the line is not yet quiet: a new request now would cut it
// off, or be answered into its tail.
bool AnswerUnderway(const Host& host) {
    const FrameCollector& collector = host.session.collector;
    if (!Collecting(host)) return false;
    if (collector.awaited) return host.session.answer == AnswerWait::Pending && !collector.bytes.empty();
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
std::string LastGoodReply(const MeterSession& session) {
    return session.lastGoodReply ? Say(Message::LastGoodReplyAt, {{"time", ClockText(*session.lastGoodReply)}})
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
        host.program.reconnectedAt.reset();
        if (host.port.Open()) {
            Connected(host);
        } else {
            host.program.lineProblem = Say(Message::PortOpenFailed,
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
    MeterSession& session = host.session;
    FrameCollector& collector = session.collector;
    if (Collecting(host)) {
        EndSilentAnswer(host);
        WaitForQuietLine(host);
    }
    if (AnswerUnderway(host)) return;
    const Bytes request = BuildReadRequest(NumberIn(host, control::kDeviceId));
    // Bytes still gathered now are a reply that never completed: it is dropped.
    if (!collector.bytes.empty() && Collecting(host)) {
        session.rejectedReplies += 1;
        if (host.listeners.received) {
            const int asked = session.awaitedAddress.value_or(-1);
            host.listeners.received(
                host.now(), collector.bytes,
                session.awaitedAddress ? CheckReadReply(collector.bytes, asked) : ReplyVerdict::Unasked);
        }
    }
    StopAwaiting(collector);
    host.program.editHoldsReplies = false;
    if (MaySend(host)) {
        host.port.Send(request);
        TellSent(host, request);
        session.awaitedAddress = request[0];
        AwaitAnswer(collector, request, NowMicros(host));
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
    ProgramState& program = host.program;
    // Not a click: with no connection there is nothing to take down.
    if (host.window.Caption(control::kConnectButton) == kConnectCaption) return;
    program.lineProblem = Say(Message::DeviceLost, {{"port", program.lineName}});
    const LostDeviceWatch watch{.refreshWasOn = host.window.Checked(control::kAutoRefreshBox)};
    Disconnect(host);
    program.reconnectWatch = watch;
    host.window.SetTimerPeriod(control::kReconnectTimer, kReconnectPeriodMs);
    ShowLampState(host);
}

void StartResponseTimer(Host& host) {
    MeterSession& session = host.session;
    session.answer = AnswerWait::Pending;
    session.lastSentAt = host.now();
    const std::optional<TimePoint>& first = session.firstSentSinceGoodReply;
    if (!first || (session.lastGoodReply && *first <= *session.lastGoodReply)) {
        session.firstSentSinceGoodReply = session.lastSentAt;
    }
    host.window.SetTimerPeriod(control::kResponseTimer, ResponseTimeoutMs(host.program.lineBaud));
}

void OnResponseTimeout(Host& host) {
    MeterSession& session = host.session;
    host.window.SetTimerPeriod(control::kResponseTimer, 0);
    if (session.answer != AnswerWait::Pending) return;
    // An answer has begun: the line's silence decides when it is over.
    const FrameCollector& collector = session.collector;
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
    session.answer = AnswerWait::Overdue;
    if (session.unansweredRequests == 0) session.silentSince = session.lastSentAt;
    session.unansweredRequests += 1;
    if (host.listeners.unanswered) host.listeners.unanswered(host.now());
    ShowLampState(host);
}

void NoteAnswer(Host& host) {
    MeterSession& session = host.session;
    session.unansweredRequests = 0;
    session.silentSince.reset();
    // An awaited frame is complete only with its end (see NoteReplyComplete);
    // a text command is answered by any byte.
    if (session.answer == AnswerWait::Pending && session.collector.awaited && Collecting(host)) return;
    NoteReplyComplete(host);
}

void NoteReplyComplete(Host& host) {
    if (host.session.answer == AnswerWait::None) return;
    StopResponseTimer(host);
}

void OnReconnectTimer(Host& host) {
    ProgramState& program = host.program;
    if (!program.reconnectWatch || NumberIn(host, control::kPortNumber) != program.linePort) {
        // The user picked another port: the lost one is no longer wanted.
        EndReconnectWatch(host);
        return;
    }
    host.port.SetPortNumber(program.linePort);
    host.port.SetBaudRate(program.lineBaud);
    if (!host.port.Open()) return;
    const LostDeviceWatch watch = *program.reconnectWatch;
    EndReconnectWatch(host);
    Connected(host);
    program.reconnectedAt = host.now();
    host.window.SetCaption(control::kConnectButton, kDisconnectCaption);
    if (watch.refreshWasOn) {
        host.window.SetChecked(control::kAutoRefreshBox, true);
        ApplyRefreshInterval(host);
    }
    ShowLampState(host);
}

void ShowLampState(Host& host) {
    const ProgramState& program = host.program;
    const MeterSession& session = host.session;
    const Window& window = host.window;
    std::string text;
    const bool connectNext = window.Caption(control::kConnectButton) == kConnectCaption;
    if (connectNext) {
        text = Say(Message::LampNotConnected);
    } else if (!program.lineProblem.empty()) {
        // A failed open leaves the caption at "断开": the reason says what happened and what to do.
    } else if (host.session.lamp == LampState::Ready) {
        text = Say(Message::LampReady, {{"port", program.lineName}});
    } else if (session.unansweredRequests > 0) {
        text = Say(
            Message::LampSilent,
            {{"port", program.lineName},
             {"since", ClockText(*session.silentSince)},
             {"requests", SayCount(Message::RequestCountOne, Message::RequestCountMany, session.unansweredRequests)},
             {"last_good", LastGoodReply(session)}});
    } else {
        text = Say(Message::LampWaiting, {{"port", program.lineName}});
    }
    if (!program.lineProblem.empty()) text += (text.empty() ? "" : "\n") + program.lineProblem;
    // Each further line is appended, not built as "\n" + text: g++ 12 warns
    // falsely (-Wrestrict) about that form in optimised builds.
    const auto line = [&text](const std::string& more) {
        text += '\n';
        text += more;
    };
    if (!connectNext && program.reconnectedAt) {
        line(Say(Message::LampReconnected, {{"time", ClockText(*program.reconnectedAt)}}));
    }
    if (!program.settingsProblem.empty()) line(program.settingsProblem);
    if (!program.byteTimeoutProblem.empty()) line(program.byteTimeoutProblem);
    if (!program.recordingNote.empty()) line(program.recordingNote);
    // An edit stops the auto-refresh timer until its read-back: a recording gets no lines meanwhile.
    const bool held = RefreshHeldByEdit(host);
    if (held) line(Say(Message::LampRefreshHeldByEdit));
    line(Say(Message::LampRejectedReplies, {{"count", DecimalText(session.rejectedReplies)}}));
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
    return !host.program.editHoldsReplies || (collector.awaited && collector.awaited->request.size() > 1 &&
                                              collector.awaited->request[1] == kWriteFunction);
}
