#pragma once
// How long the meter may take to answer a request before it counts as unanswered.
#include <cstddef>

// 1000 ms for the meter to turn round, plus the wire time of an 8-byte request
// and the 105-byte reply at 10 bits a byte (start, 8 data, stop), rounded up:
// at 9600 bit/s 1000 + 113 * 10 * 1000 / 9600 = 1117.7, so 1118 ms; at
// 115200 bit/s 1010 ms.
int ResponseTimeoutMs(int baudRate);

// The whole milliseconds that `bytes` take on the wire at 10 bits a byte,
// rounded down: they cannot all have come sooner. 97 bytes at 9600 bit/s: 101.
long long WireMs(size_t bytes, int baudRate);
