#pragma once
#include "link/link_state.h"

// The reply to the read request: 3 header bytes, 50 registers, 2 checksum bytes.
inline constexpr int kReplyLength = 105;

// One received byte (0-255): lamp green, collect it into the receive buffer,
// and decode the reply when it completes one.
void OnByteReceived(Host& host, int value);
