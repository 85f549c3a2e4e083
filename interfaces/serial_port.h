#pragma once
// The serial line to the meter (the window's port component). The Qt and
// Win32 front-ends implement it; tests use an in-memory fake.
//
// Contract:
// - SetPortNumber(n) selects COMn, SetBaudRate(b) the line speed; both take
//   effect at the next Open. Line format: 8 data bits, no parity, 1 stop bit,
//   no flow control.
// - Open returns true when the port is open with these settings, false when
//   it could not be opened; then OpenError says why in plain words.
// - Close, Send and SendText on a port that is not open do nothing harmful.
// - Send puts all bytes on the line, in order. SendText puts the text's GBK
//   (code page 936) bytes on the line, with nothing appended.
// - Every received byte is handed to the core exactly once, in arrival order,
//   on the window's thread: what one read fetched in one call of
//   OnBytesReceived, or byte by byte to OnByteReceived (the core stamps an
//   arrival once, so a port that has its bytes in a buffer hands it whole).
//   When an open port's device goes away the implementation calls
//   OnDeviceLost once.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual void SetPortNumber(int portNumber) = 0;
    virtual void SetBaudRate(int baudRate) = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;
    virtual void SendText(std::string_view text) = 0;

    // The device that the selected port number opens, e.g. "/dev/ttyUSB0" or
    // "\\.\COM3"; "" when there is none.
    virtual std::string DeviceName() const = 0;
    // Why the last Open failed, in plain words with what to do next.
    virtual std::string OpenError() const = 0;
};
