#pragma once
// The blocking line over a TCP connection: a serial server that passes the
// meter's RTU frames through, or a Modbus TCP gateway, whose frames are
// turned into RTU ones and back so that the exchange is the same.
#include <memory>
#include <string>

#include "control/port_address.h"
#include "interfaces/serial_line.h"

// Connects to `address`; none, with the reason and what to do in `problem`,
// when the host is not found or does not take the connection.
std::unique_ptr<SerialLine> OpenTcpLine(const PortAddress& address, std::string& problem);
// The same for a --port text that IsNetworkPort; a text that is no such
// address is refused with why.
std::unique_ptr<SerialLine> OpenTcpLine(const std::string& port, std::string& problem);
