#pragma once
// The top-level window: its class, rectangle and caption, and the binding of
// its messages and notifications to the program's handlers.
#include <windows.h>

#include <span>

#include "app/win32/main_window.h"
#include "control/event_table.h"
#include "control/host.h"

// Creates the frame and its controls and runs OnWindowCreated before any
// other event reaches the program. The frame is not shown yet. Its controls'
// events run the handlers that `events` names; the table outlives the frame.
HWND CreateMainFrame(HINSTANCE instance, MainWindow& window, Host& host,
                     std::span<const EventBinding> events = kEventTable);
