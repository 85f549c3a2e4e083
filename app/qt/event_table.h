#pragma once
// Binds each event of the window and the port to its handler, and nothing
// else to program code. The bindings live as long as `context`.
class QObject;
class QtWindow;
class QtSerialPort;
struct Host;

void BindEvents(QtWindow& window, QtSerialPort& port, Host& host, QObject& context);
