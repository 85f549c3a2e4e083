#pragma once
#include "control/host.h"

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
// A whole frame has come in after a read request.
void NoteReplyComplete(Host& host);
// Paints the lamp in the state the meter session now holds.
void ShowLamp(Host& host, LampState lamp);
// Received bytes go to the frame collector (no edit of the table holds them back).
bool Collecting(const Host& host);
// Puts the link's state in plain words on the lamp's tooltip.
void ShowLampState(Host& host);
