#pragma once
#include "link/link_state.h"

// Rebuilds the 50 rows of the register list from the receive buffer when it
// holds the answer to our last read request, then empties the buffer.
void DecodeFrame(Host& host);
