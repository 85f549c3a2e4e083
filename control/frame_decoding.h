#pragma once
#include <string_view>

#include "control/host.h"

// Rebuilds the 50 rows of the register list from the receive buffer when it
// holds the answer to our last read request, then empties the buffer.
void DecodeFrame(Host& host);
// The bytes that the receive buffer's decimal texts stand for.
Bytes BufferedBytes(std::string_view buffer);
