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
    for (std::uint8_t b : bytes) OnByteReceived(host, b);
}
