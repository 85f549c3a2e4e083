#pragma once
// Which handler each event of the window and the serial port runs. Every
// front-end binds its events from this one table; a new event is one more line.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "interfaces/control_names.h"
#include "control/connection.h"
#include "control/refresh_scheduling.h"
#include "control/register_editing.h"
#include "control/response_framing.h"
#include "control/host.h"

enum class EventKind {
    Click,               // a push button or the check box (after the check box has toggled)
    TextEdited,          // the user changed an edit box's text
    Tick,                // a timer's period has elapsed
    EditBegin,           // the list view opened a row's title for editing; value: the row
    EditEnd,             // an accepted title edit, the typed title in place; value: the row
    CurrentItemChanged,  // the user made another row of the list view current
    Focus,               // the list view gained the keyboard focus
    ByteReceived,        // value: the byte, 0-255; or the bytes of one arrival (withBytes)
    DeviceLost,          // the open port's device went away
};

using Handler = void (*)(Host&);
using ValueHandler = void (*)(Host&, int);
using BytesHandler = void (*)(Host&, std::span<const std::uint8_t>);

// Exactly one of plain and withValue is set: withValue for EditBegin, EditEnd
// and ByteReceived, plain for the others. ByteReceived also has withBytes, for
// a port that hands over what arrived together in one call.
struct EventBinding {
    std::string_view control;
    EventKind kind;
    Handler plain = nullptr;
    ValueHandler withValue = nullptr;
    BytesHandler withBytes = nullptr;
};

inline constexpr auto kEventTable = std::to_array<EventBinding>({
    {control::kConnectButton, EventKind::Click, OnConnectClicked},
    {control::kReadButton, EventKind::Click, SendReadRequest},
    {control::kModeSwitchButton, EventKind::Click, OnModeSwitchClicked},
    {control::kPasswordButton, EventKind::Click, OnSendPasswordClicked},
    {control::kAutoRefreshBox, EventKind::Click, OnAutoRefreshClicked},
    {control::kIntervalBox, EventKind::TextEdited, OnIntervalChanged},
    {control::kAutoRefreshTimer, EventKind::Tick, OnAutoRefreshTimer},
    {control::kPostEditTimer, EventKind::Tick, OnPostEditTimer},
    {control::kResponseTimer, EventKind::Tick, OnResponseTimeout},
    {control::kReconnectTimer, EventKind::Tick, OnReconnectTimer},
    {control::kRegisterList, EventKind::EditBegin, nullptr, OnEditBegin},
    {control::kRegisterList, EventKind::EditEnd, nullptr, OnEditEnd},
    {control::kRegisterList, EventKind::CurrentItemChanged, OnCurrentItemChanged},
    {control::kRegisterList, EventKind::Focus, OnListFocus},
    {control::kSerialPort, EventKind::ByteReceived, nullptr, OnByteReceived, OnBytesReceived},
    {control::kSerialPort, EventKind::DeviceLost, OnDeviceLost},
});

// True for the kinds whose handler takes a value.
constexpr bool CarriesValue(EventKind kind) {
    return kind == EventKind::EditBegin || kind == EventKind::EditEnd || kind == EventKind::ByteReceived;
}

// Runs the entry's handler; value is the row or the byte where the kind has one.
void RunEvent(const EventBinding& entry, Host& host, int value = 0);
// Runs the entry's withBytes handler with the bytes of one arrival.
void RunEvent(const EventBinding& entry, Host& host, std::span<const std::uint8_t> bytes);

// The entry for this control and kind in `table`; nullptr when the event runs nothing.
const EventBinding* FindEvent(std::span<const EventBinding> table, std::string_view control, EventKind kind);
