#pragma once
#include "link/link_state.h"

void RestoreSettings(Host& host);
void SaveSettings(Host& host);
void SaveDeviceId(Host& host);
