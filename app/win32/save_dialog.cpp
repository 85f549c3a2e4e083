/*
 * Shows the common save dialog for one extension, starting in the user's Documents folder with the
 * proposed name filled in, and returns the chosen path. The filter is built from newline-separated
 * type names, each paired with the same extension pattern.
 */
#include "app/win32/save_dialog.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

std::wstring DocumentsFolder() {
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return L"";
    return folder;
}

}  // namespace

std::wstring AskForSaveFile(HWND owner, const SaveQuestion& question, int* chosenType) {
    // Room for 32767 characters plus a terminator; a longer proposed name is cut, and the
    // zero-filled buffer keeps it terminated.
    std::vector<wchar_t> path(32768, L'\0');
    std::wcsncpy(path.data(), question.name, path.size() - 1);
    const std::wstring folder = DocumentsFolder();
    // "CSV 文件 (*.csv)\0*.csv\0" for each file type, then "\0"
    std::wstring filter;
    const std::wstring names = question.filterName;
    // The <= keeps the piece after the last newline: "A\nB" gives two entries, and an empty string
    // gives one entry with an empty name.
    for (size_t start = 0; start <= names.size();) {
        const size_t end = std::min(names.find(L'\n', start), names.size());
        filter += names.substr(start, end - start) + L'\0' + L"*." + question.extension + L'\0';
        start = end + 1;
    }
    filter += L'\0';

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = question.title;
    dialog.lpstrDefExt = question.extension;
    dialog.Flags =
        OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | (question.confirmOverwrite ? OFN_OVERWRITEPROMPT : 0);
    if (!GetSaveFileNameW(&dialog)) return L"";
    // nFilterIndex counts from 1, so the first type becomes 0.
    if (chosenType != nullptr) *chosenType = static_cast<int>(dialog.nFilterIndex) - 1;
    return path.data();
}
