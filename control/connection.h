#pragma once
#include "link/link_state.h"

void OnConnectClicked(Host& host);
void SendReadRequest(Host& host);
void OnModeSwitchClicked(Host& host);
void OnSendPasswordClicked(Host& host);
// The open port's device went away (an adapter unplugged): disconnect.
void OnDeviceLost(Host& host);
// Puts the link's state in plain words on the lamp's tooltip.
void ShowLampState(Host& host);
