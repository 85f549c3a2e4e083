#pragma once
// Ways into the register list's in-place title editor besides the slow second
// click that the list view has of its own: F2 on the selected row and a
// double-click on a row's first column. The editor then runs as always, so
// the program hears of it through the list's usual notifications.
#include <windows.h>

void OpenEditorOnF2AndDoubleClick(HWND list);
