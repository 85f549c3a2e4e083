#pragma once
// The blocking serial line on Qt SerialPort, used without an event loop, and the line that is only listened to.
#include <QSerialPort>
#include <string>

#include "interfaces/listening_line.h"
#include "interfaces/serial_line.h"

class QtSerialLine final : public SerialLine {
public:
    // Opens `device`; Problem() says why when IsOpen() is false.
    QtSerialLine(const std::string& device, int baudRate);

    bool IsOpen() const { return port_.isOpen(); }
    std::string Problem() const { return problem_; }

    bool Send(std::span<const std::uint8_t> bytes) override;
    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override;
    void Discard() override;
    void Rest(std::chrono::microseconds duration) override;
    std::chrono::microseconds Now() const override;

private:
    bool Lost() const;

    QSerialPort port_;
    std::string problem_;
};

// Opened for reading alone: the system refuses any write to it.
class QtListeningLine final : public ListeningLine {
public:
    // Opens `device`; Problem() says why when IsOpen() is false.
    QtListeningLine(const std::string& device, int baudRate);

    bool IsOpen() const { return port_.isOpen(); }
    std::string Problem() const { return problem_; }

    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override;
    void Rest(std::chrono::microseconds duration) override;
    std::chrono::microseconds Now() const override;

private:
    QSerialPort port_;
    std::string problem_;
};
