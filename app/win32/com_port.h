#pragma once
// The serial port on \\.\COMn. Received bytes are fetched by a short timer on
// the thread that made the port (the window's), so they reach the program
// between its other events, in arrival order, and never while a handler runs.
#include <windows.h>

#include <functional>

#include "interfaces/serial_port.h"

class ComPort final : public SerialPort {
public:
    // onByte gets each received byte; onLost runs once when the open port's
    // device goes away.
    ComPort(std::function<void(int)> onByte, std::function<void()> onLost);
    ~ComPort() override;
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    void SetPortNumber(int portNumber) override { portNumber_ = portNumber; }
    void SetBaudRate(int baudRate) override { baudRate_ = baudRate; }
    bool Open() override;
    void Close() override;
    void Send(std::span<const std::uint8_t> bytes) override;
    void SendText(std::string_view text) override;
    std::string DeviceName() const override;
    std::string OpenError() const override { return openError_; }

private:
    static LRESULT CALLBACK TimerWindowProcedure(HWND self, UINT message, WPARAM wParam, LPARAM lParam);
    bool Configure();
    void Poll();

    std::function<void(int)> onByte_;
    std::function<void()> onLost_;
    HWND timerWindow_ = nullptr;  // message-only, carries the poll timer
    int portNumber_ = 1;
    int baudRate_ = 9600;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::string openError_;
};
