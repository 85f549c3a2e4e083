#pragma once
// The serial port on \\.\COMn, or the network line that the settings map
// COMn to. Received bytes are fetched by a short timer on the thread that made
// the port (the window's), so they reach the program between its other events,
// in arrival order, and never while a handler runs.
#include <windows.h>

#include <functional>
#include <memory>

#include "control/port_address.h"
#include "interfaces/serial_line.h"
#include "interfaces/serial_port.h"
#include "interfaces/settings_store.h"
#include "link/baud_rates.h"

// What COMn opens: what the settings map it to under Ports (tcp://HOST:PORT,
// modbus-tcp://HOST:PORT, or another device), \\.\COMn otherwise.
PortDevice DeviceForPort(int portNumber, const SettingsStore& store);

class ComPort final : public SerialPort {
public:
    // onBytes gets what each poll received, in order, in one call; onLost
    // runs once when the open port's device goes away (or the network line's
    // connection closes). The settings are read at each Open, for the COM
    // number's mapping.
    ComPort(const SettingsStore& store, std::function<void(std::span<const std::uint8_t>)> onBytes,
            std::function<void()> onLost);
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
    bool OpenNetworkLine(const std::string& address);
    void Poll();
    void PollNetworkLine();

    const SettingsStore& store_;
    std::function<void(std::span<const std::uint8_t>)> onBytes_;
    std::function<void()> onLost_;
    HWND timerWindow_ = nullptr;  // message-only, carries the poll timer
    int portNumber_ = 1;
    int baudRate_ = kDefaultBaudRate;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<SerialLine> network_;  // in place of handle_ for a COM number mapped to a network line
    NetworkFraming framing_ = NetworkFraming::Rtu;
    std::string openError_;
};
