#pragma once
// In-memory serial port: records settings, opens and what is sent; a test
// delivers bytes by calling OnByteReceived itself (see Deliver).
#include <cstdint>
#include <string>
#include <vector>

#include "control/host.h"
#include "interfaces/serial_port.h"

class FakeSerialPort : public SerialPort {
public:
    void SetPortNumber(int portNumber) override { this->portNumber = portNumber; }
    void SetBaudRate(int baudRate) override { this->baudRate = baudRate; }
    bool Open() override;
    void Close() override;
    void Send(std::span<const std::uint8_t> bytes) override;
    void SendText(std::string_view text) override;
    std::string DeviceName() const override;
    std::string OpenError() const override { return openError; }

    int portNumber = 0;
    std::string device;  // what DeviceName says; "/dev/fakeN" when empty
    int baudRate = 0;
    bool opens = true;  // what the next Open answers
    std::string openError = "the device is busy";
    bool isOpen = false;
    int openCalls = 0;
    int closeCalls = 0;
    std::vector<Bytes> sent;  // every Send and SendText (as GBK bytes) while open, in order
};

// Hands each byte to OnByteReceived, as the real port does: at the line's
// pace, one character after another, the first after the request that is
// out; the host's clock is moved on to the silence after the
// last one (the bytes take their time, whatever the clock was).
void Deliver(Host& host, const Bytes& bytes);
