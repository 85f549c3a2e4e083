#pragma once
// Decoded meter replies for the trend: the built-in register map applied to
// a pack that discharges over time.
#include "registers/reply_decoding.h"
#include "tests/support/replies.h"

// DecodeReply of ReadReply(registers) with the register map loaded at start.
DecodedReply DecodeWithBuiltInMap(const Registers& registers);

// PackInUse() `second` seconds into a discharge: the voltage sags and wavers,
// the current swings with the load, the remaining Ah and the percentage fall.
Registers PackDischarging(int second);
