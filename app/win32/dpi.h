#pragma once
// The layout is drawn for 96 DPI; on other screens every length and font
// grows with the window's DPI.
#include <windows.h>

// The DPI of the monitor the window is on (the system's when the program is
// not told per monitor).
UINT WindowDpi(HWND window);
UINT SystemDpi();
int Scaled(int pixels, UINT dpi);
// The system's message font in the covering face, its height scaled to `dpi`.
LOGFONTW MessageFontAt(UINT dpi);
