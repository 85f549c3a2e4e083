#pragma once
// The register table's context menu (right click, the context-menu key or
// Shift+F10) with "趋势图…", "开始记录…" / "停止记录" and "通信记录…", and
// Ctrl+T for the trend window. The entries are commands to the main frame.
#include <windows.h>

class MainWindow;
class TrendWindow;
struct Host;
struct Recording;

// Below the ids of the main window's controls.
enum TrendCommand : UINT { kShowTrendCommand = 10, kRecordCommand = 11, kShowTrafficCommand = 12 };

struct TrendParts {
    MainWindow& window;
    Host& host;
    TrendWindow& trend;
    Recording& recording;
};

// Creates the trend window, owned by `frame`, and lets the frame answer the
// menu and its commands. `parts` outlives the frame.
void InstallTrendWindow(HWND frame, TrendParts& parts);

// The menu as it opens now: its record entry says whether a recording is on.
HMENU RegisterTableMenu(const Recording& recording);

// Ctrl+T, for the message loop's TranslateAccelerator on the main frame.
HACCEL TrendAccelerators();
