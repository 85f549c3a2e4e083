#pragma once
// The standard save dialog, opening in the user's Documents folder with the
// name proposed.
#include <windows.h>

#include <string>

struct SaveQuestion {
    const wchar_t* title;       // the dialog's caption
    const wchar_t* name;        // proposed
    const wchar_t* extension;   // without the dot
    const wchar_t* filterName;  // "CSV 文件 (*.csv)"; several file types one a line, each of the extension
    bool confirmOverwrite;      // false when an existing file is appended to
};

// The path chosen, or "" when the dialog was cancelled; `chosenType`, when
// given, is set to the file type chosen, counted from 0.
std::wstring AskForSaveFile(HWND owner, const SaveQuestion& question, int* chosenType = nullptr);
