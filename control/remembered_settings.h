/*
 * Restores the remembered selections and byte timeout; saves the two selections.
 */
#pragma once
#include "control/host.h"

void RestoreSettings(Host& host);
void SaveSettings(Host& host);
void SaveDeviceId(Host& host);
