#pragma once
// Start-up and shut-down steps shared by every front-end. Each front-end's
// ProgramMain calls InitGlobals, builds its window, runs OnWindowCreated once
// all controls exist and before any other event, runs the event loop, and
// calls FreeGlobals at the end.
#include "control/host.h"

void InitGlobals(ProgramState& program);
void OnWindowCreated(Host& host);
void FreeGlobals(ProgramState& program);
