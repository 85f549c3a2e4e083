/*
 * Resets the whole program state at both ends of the run, and prepares a new window's edit state,
 * register map, remembered settings and lamp.
 */
#include "control/startup.h"

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "control/remembered_settings.h"
#include "registers/register_map.h"

void InitGlobals(ProgramState& program) { program = ProgramState{}; }

void OnWindowCreated(Host& host) {
    host.window.EnableVisualStyles();
    // Starts with no edit under way and none holding replies.
    host.program.edit = NoEdit{};
    host.program.editHoldsReplies = false;
    LoadRegisterMap(host.program.registerMap, host.window);
    RestoreSettings(host);
    ShowLampState(host);
}

void FreeGlobals(ProgramState& program) { program = ProgramState{}; }
