#include "control/startup.h"

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "control/remembered_settings.h"
#include "registers/register_map.h"

void InitGlobals(ProgramState& program) { program = ProgramState{}; }

void OnWindowCreated(Host& host) {
    host.window.EnableVisualStyles();
    host.program.edit = NoEdit{};
    host.program.editHoldsReplies = false;
    LoadRegisterMap(host.program, host.window);
    RestoreSettings(host);
    ShowLampState(host);
}

void FreeGlobals(ProgramState& program) { program = ProgramState{}; }

void LoadRegisterMap(ProgramState& program, const Window& window) {
    program.decimalsTable = SplitTableText(window.Content(control::kDecimalsTextBox));
    program.unitTable = SplitTableText(window.Content(control::kUnitTextBox));
    program.remarkTable = SplitTableText(window.Content(control::kRemarkTextBox));
    program.maxTable = SplitTableText(window.Content(control::kMaxTextBox));
}
