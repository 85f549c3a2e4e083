#pragma once
#include "link/link_state.h"

void OnConnectClicked(Host& host);
void SendReadRequest(Host& host);
void OnModeSwitchClicked(Host& host);
void OnSendPasswordClicked(Host& host);
// The open port's device went away (an adapter unplugged): disconnect and
// watch for it to come back.
void OnDeviceLost(Host& host);
// A request or command got no byte within the response timeout.
void OnResponseTimeout(Host& host);
// Once a second while a lost device is watched for: connect again when it is back.
void OnReconnectTimer(Host& host);
// Arms the response timeout for what was just sent.
void StartResponseTimer(Host& host);
// A byte came from the meter: it is answering.
void NoteAnswer(Host& host);
// Puts the link's state in plain words on the lamp's tooltip.
void ShowLampState(Host& host);
