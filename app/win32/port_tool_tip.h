#pragma once
// The tooltip of the COM number box: what the selected number opens (the
// network line that the settings map it to among them), or why it opens
// none. Shown afresh when the selection changes or the list drops down, as
// the mapping may have been changed meanwhile.
#include "app/win32/main_window.h"
#include "interfaces/settings_store.h"

void ShowPortToolTip(MainWindow& window, const SettingsStore& store);
