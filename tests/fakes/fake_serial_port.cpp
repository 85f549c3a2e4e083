#include "tests/fakes/fake_serial_port.h"

#include <algorithm>
#include <functional>

#include "control/frame_collector.h"

#include "link/number_texts.h"
#include "control/response_framing.h"
#include "tests/fakes/gbk.h"

bool FakeSerialPort::Open() {
    ++openCalls;
    isOpen = opens;
    return opens;
}

void FakeSerialPort::Close() {
    ++closeCalls;
    isOpen = false;
}

// A closed port puts nothing on the line, as the real ones do.
void FakeSerialPort::Send(std::span<const std::uint8_t> bytes) {
    if (isOpen) sent.emplace_back(bytes.begin(), bytes.end());
}

void FakeSerialPort::SendText(std::string_view text) {
    if (isOpen) sent.push_back(ToGbk(text));
}

std::string FakeSerialPort::DeviceName() const {
    return device.empty() ? "/dev/fake" + DecimalText(portNumber) : device;
}

void Deliver(Host& host, const Bytes& bytes) {
    if (bytes.empty()) return;
    const FrameCollector& collector = host.session.collector;
    const TimePoint start = host.now();
    // The first byte comes after the request that is out.
    TimePoint at = start;
    if (collector.awaited) {
        at = std::max(at, TimePoint(std::chrono::duration_cast<TimePoint::duration>(collector.awaited->sentAt)));
    }
    const std::function<TimePoint()> clock = host.now;
    for (std::uint8_t b : bytes) {
        host.now = [at] { return at; };
        OnByteReceived(host, b);
        at += collector.charTime;
    }
    // The host's clock goes on from the last byte and the silence after it.
    const auto ahead = at - collector.charTime + FrameGap(collector) - start;
    host.now = [clock, ahead] { return clock() + ahead; };
}
