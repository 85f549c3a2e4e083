#pragma once
// The line format both Windows programs put on an open COM port.
#include <windows.h>

// baudRate, 8 data bits, no parity, one stop bit, no flow control; reads that
// return at once with what has arrived, writes that give up after a second;
// both buffers emptied. False when the driver refuses any of it.
bool ConfigureComPort(HANDLE port, int baudRate);
