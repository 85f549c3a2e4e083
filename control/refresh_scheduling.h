#pragma once
#include <string_view>

#include "control/host.h"

// Milliseconds of an interval in seconds as typed; 0 (stopped) for text that
// is not a number, a negative interval or one under a millisecond.
int RefreshPeriod(std::string_view intervalText);

void ApplyRefreshInterval(Host& host);
void OnAutoRefreshTimer(Host& host);
void OnAutoRefreshClicked(Host& host);
void OnIntervalChanged(Host& host);
void OnPostEditTimer(Host& host);
