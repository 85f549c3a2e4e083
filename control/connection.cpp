#include "control/connection.h"

#include <string>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/remembered_settings.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "interfaces/serial_port.h"

namespace {

int NumberIn(const Host& host, std::string_view comboBox) {
    return static_cast<int>(NumberOfText(host.window.CurrentText(comboBox)));
}

// "COM3 (/dev/ttyUSB2)": the port as the user chose it and the device behind it.
std::string PortPlace(const Host& host) {
    std::string place = "COM" + DecimalText(NumberIn(host, control::kPortNumber));
    const std::string device = host.port.DeviceName();
    // Where the device is the port itself (\\.\COM3 on Windows) its name adds nothing.
    if (!device.empty() && !device.ends_with("\\" + place)) place += " (" + device + ")";
    return place;
}

// Kept from the connect, so the tooltip names the line in use even after the
// lists change, without asking the port on every reply.
void NoteLine(Host& host) {
    host.link.lineName = PortPlace(host) + " at " + DecimalText(NumberIn(host, control::kBaudRate)) + " bit/s";
}

void Disconnect(Host& host) {
    host.port.Close();
    host.window.SetColour(control::kLamp, LampGray);
    host.window.SetCaption(control::kConnectButton, kConnectCaption);
    host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    host.window.SetChecked(control::kAutoRefreshBox, false);
}

}  // namespace

void OnConnectClicked(Host& host) {
    Window& window = host.window;
    if (window.Caption(control::kConnectButton) == kConnectCaption) {
        host.port.SetPortNumber(NumberIn(host, control::kPortNumber));
        host.port.SetBaudRate(NumberIn(host, control::kBaudRate));
        NoteLine(host);
        if (host.port.Open()) {
            host.link.rejectedReplies = 0;
            host.link.lineProblem.clear();
            window.SetColour(control::kLamp, LampGreen);
            SaveSettings(host);
        } else {
            host.link.lineProblem = "Could not open " + PortPlace(host) + ": " + host.port.OpenError();
            window.SetColour(control::kLamp, LampRed);
        }
        window.SetCaption(control::kConnectButton, kDisconnectCaption);
    } else {
        Disconnect(host);
    }
    ShowLampState(host);
}

void SendReadRequest(Host& host) {
    LinkState& link = host.link;
    BuildReadRequest(link, NumberIn(host, control::kDeviceId));
    // Bytes still collected now are a reply that never completed: it is dropped.
    if (link.byteCount > 0 && link.receivePaused == 0) link.rejectedReplies += 1;
    host.window.SetContent(control::kReceiveBuffer, "");
    link.byteCount = 0;
    link.receivePaused = 0;
    if (host.window.Colour(control::kLamp) == LampGreen) {
        host.port.Send(*link.requestFrame);
        link.awaitedAddress = (*link.requestFrame)[0];
    }
    link.frameReady = 0;
    link.byteCount = 0;
    host.window.SetColour(control::kLamp, LampRed);
    ShowLampState(host);
}

void OnModeSwitchClicked(Host& host) {
    if (host.window.Colour(control::kLamp) == LampGreen) host.port.SendText("RQMB");
    host.link.frameReady = 0;
    host.link.byteCount = 0;
    host.window.SetColour(control::kLamp, LampRed);
    ShowLampState(host);
}

void OnSendPasswordClicked(Host& host) {
    const std::string command = "pwd=" + host.window.Content(control::kPasswordBox);
    host.port.SendText(command);
    SendReadRequest(host);
}

void OnDeviceLost(Host& host) {
    // Not a click: with no connection there is nothing to take down.
    if (host.window.Caption(control::kConnectButton) == kConnectCaption) return;
    host.link.lineProblem = "Lost the line " + host.link.lineName + ": the device went away; plug it back in and connect again.";
    Disconnect(host);
    ShowLampState(host);
}

void ShowLampState(Host& host) {
    const LinkState& link = host.link;
    const Window& window = host.window;
    std::string text;
    const bool connectNext = window.Caption(control::kConnectButton) == kConnectCaption;
    if (connectNext) {
        text = "Not connected.";
    } else if (!link.lineProblem.empty()) {
        // A failed open leaves the caption at "断开": the reason says what happened and what to do.
    } else {
        text = "Connected to " + link.lineName + "; " +
               (window.Colour(control::kLamp) == LampGreen
                    ? "ready."
                    : "waiting for the meter's answer (if none comes, check the address, the baud rate and the "
                      "wiring, then disconnect and connect again).");
    }
    if (!link.lineProblem.empty()) text += (text.empty() ? "" : "\n") + link.lineProblem;
    text += "\nDamaged or incomplete replies ignored since connecting: " + DecimalText(link.rejectedReplies);
    host.window.SetToolTip(control::kLamp, text);
}
