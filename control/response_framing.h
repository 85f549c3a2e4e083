#pragma once
#include "control/host.h"

// One received byte (0-255): lamp green, collect it into the receive buffer,
// and decode the reply when it completes one.
void OnByteReceived(Host& host, int value);
