#pragma once
// Whether an edit of a row holds auto-refresh: the box is ticked, but its
// timer stays stopped from the edit's start to its read-back, so a recording
// gets no lines meanwhile. The lamp's tooltip and the trend window say so.
#include "control/host.h"

bool RefreshHeldByEdit(const Host& host);
