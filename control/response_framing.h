#pragma once
#include "control/host.h"

// One received byte (0-255): lamp green, hand it to the meter session's frame
// collector, and decode the reply when it completes one.
void OnByteReceived(Host& host, int value);
