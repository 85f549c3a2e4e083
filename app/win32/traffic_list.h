#pragma once
// The traffic list: a report-style list view over the core's traffic log,
// one row per frame with its time, direction, verdict and bytes; the rows
// come from the log when the list asks for them. And the log as text, to the
// clipboard or to a file.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "control/traffic_log.h"

HWND CreateTrafficList(HWND parent, UINT_PTR id);
void SetTrafficColumnWidths(HWND list, UINT dpi);

// Tells the list that the log has this many rows; it follows the newest one
// when it was showing the end.
void ShowTrafficRows(HWND list, const TrafficLog& log);

// Answers the list's LVN_GETDISPINFO and NM_CUSTOMDRAW (verdicts of trouble in red).
void FillTrafficCell(NMLVDISPINFOW& request, const TrafficLog& log, std::wstring& buffer);
LRESULT DrawTrafficRow(NMLVCUSTOMDRAW& draw, const TrafficLog& log);

// Puts the text on the clipboard as Unicode text; false when the clipboard was busy.
bool CopyToClipboard(HWND owner, const std::string& utf8);
// Writes the bytes of the text to the file as they are (TrafficFileText carries
// the BOM and the line ends); the error in plain words, or "" on success.
std::string SaveTextFile(const std::wstring& path, const std::string& text);
