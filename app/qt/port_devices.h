#pragma once
// Which device a COM number opens on a system without COM ports: the device
// path remembered under Software\QAVN_30517\Ports\COMn when there is one;
// otherwise the n-th serial device present, in COM order. Never the n-th
// device when the settings cannot be read.
#include <string>
#include <vector>

#include "control/port_address.h"

// Serial device paths in COM order: USB adapters first (ttyUSB by number,
// then ttyACM by number), then the others by name, numbers compared as
// numbers. A single USB adapter is thus COM1.
std::vector<std::string> InComOrder(std::vector<std::string> devices);

// The serial devices present now, in COM order.
std::vector<std::string> PresentSerialDevices();

// The device that COM`portNumber` opens.
PortDevice DeviceForPort(int portNumber, const SettingsStore& store, const std::vector<std::string>& present);
