#pragma once
// The trend window of the main window, opened from the register table's
// context menu (right click or the context-menu key) and with Ctrl+T. The
// menu's actions are children of the main window named "showTrendAction",
// "recordAction" (bound by BindRecordAction) and "showTrafficAction".
class QtWindow;
class TrendWindow;

void InstallTrendWindow(QtWindow& window);
TrendWindow& TrendWindowOf(const QtWindow& window);
