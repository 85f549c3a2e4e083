#pragma once
// The blocking serial line on a Windows COM port (\\.\COMn or a device name), and the line only listened to.
#include <windows.h>

#include <string>

#include "interfaces/listening_line.h"
#include "interfaces/serial_line.h"

class ComLine final : public SerialLine {
public:
    // Opens `device`; Problem() says why when IsOpen() is false.
    ComLine(const std::string& device, int baudRate);
    ~ComLine() override;
    ComLine(const ComLine&) = delete;
    ComLine& operator=(const ComLine&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    std::string Problem() const { return problem_; }

    bool Send(std::span<const std::uint8_t> bytes) override;
    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override;
    void Discard() override;
    void Rest(std::chrono::microseconds duration) override;
    std::chrono::microseconds Now() const override;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string problem_;
};

// Opened for reading alone: the driver refuses any write to it.
class ComListeningLine final : public ListeningLine {
public:
    // Opens `device`; Problem() says why when IsOpen() is false.
    ComListeningLine(const std::string& device, int baudRate);
    ~ComListeningLine() override;
    ComListeningLine(const ComListeningLine&) = delete;
    ComListeningLine& operator=(const ComListeningLine&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    std::string Problem() const { return problem_; }

    bool Receive(std::vector<std::uint8_t>& into, int timeoutMs) override;
    void Rest(std::chrono::microseconds duration) override;
    std::chrono::microseconds Now() const override;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string problem_;
};
