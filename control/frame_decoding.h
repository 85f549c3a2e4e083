#pragma once
#include "control/host.h"

// Deals with the frame that ended the wait (the meter session's completed
// frame): rebuilds the 50 rows of the register list when it is the answer to
// our last read request, and counts it as ignored when it is anything else.
void DecodeFrame(Host& host);
