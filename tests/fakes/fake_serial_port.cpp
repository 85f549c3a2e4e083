#include "tests/fakes/fake_serial_port.h"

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

void FakeSerialPort::Send(std::span<const std::uint8_t> bytes) { sent.emplace_back(bytes.begin(), bytes.end()); }

void FakeSerialPort::SendText(std::string_view text) { sent.push_back(ToGbk(text)); }

std::string FakeSerialPort::DeviceName() const {
    return device.empty() ? "/dev/fake" + DecimalText(portNumber) : device;
}

void Deliver(Host& host, const Bytes& bytes) {
    for (std::uint8_t b : bytes) OnByteReceived(host, b);
}
