#pragma once
// Binds each event of the window and the port to the handler that the event
// table names, and nothing else to program code. The bindings live as long as
// `context`, and `table` at least as long.
#include <span>

#include "control/event_table.h"

class QObject;
class QtWindow;
class QtSerialPort;

void BindEvents(QtWindow& window, QtSerialPort& port, Host& host, QObject& context,
                std::span<const EventBinding> table = kEventTable);
