#pragma once
#include <cstdint>
#include <span>

#include "control/host.h"

// One received byte (0-255): lamp green, hand it to the meter session's frame
// collector, and decode the reply when it completes one.
void OnByteReceived(Host& host, int value);

// The bytes of one arrival, in order, as OnByteReceived takes them one by one,
// but stamped with one reading of the clock: they came together, and reading
// the clock costs more than the rest of a byte's handling.
void OnBytesReceived(Host& host, std::span<const std::uint8_t> bytes);
