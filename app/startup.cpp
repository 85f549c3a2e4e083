/*
 * Resets the link state at start and end; window creation clears link flags, then loads the
 * register map and saved settings.
 */
#include "app/startup.h"

#include "app/window.h"
#include "control/remembered_settings.h"
#include "registers/register_map.h"

void InitGlobals(LinkState& link) { link = LinkState{}; }

void OnWindowCreated(Host& host) {
    host.window.EnableVisualStyles();
    host.link.writePending = 0;
    host.link.receivePaused = 0;
    LoadRegisterMap(host);
    RestoreSettings(host);
}

void FreeGlobals(LinkState& link) { link = LinkState{}; }
