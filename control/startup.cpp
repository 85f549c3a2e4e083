#include "control/startup.h"

#include "interfaces/window.h"
#include "control/connection.h"
#include "control/remembered_settings.h"
#include "registers/register_map.h"

void InitGlobals(LinkState& link) { link = LinkState{}; }

void OnWindowCreated(Host& host) {
    host.window.EnableVisualStyles();
    host.link.writePending = 0;
    host.link.receivePaused = 0;
    LoadRegisterMap(host.registerMap, host.window);
    RestoreSettings(host);
    ShowLampState(host);
}

void FreeGlobals(LinkState& link) { link = LinkState{}; }
