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

// "qavn_20261214_031500.csv"
std::wstring StampedName(const SaveQuestion& question) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32] = {};
    std::swprintf(stamp, std::size(stamp), L"%04u%02u%02u_%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return std::wstring(question.prefix) + stamp + L"." + question.extension;
}

}  // namespace

std::wstring AskForSaveFile(HWND owner, const SaveQuestion& question, int* chosenType) {
    std::vector<wchar_t> path(32768, L'\0');
    const std::wstring name = StampedName(question);
    name.copy(path.data(), name.size());
    const std::wstring folder = DocumentsFolder();
    // "CSV 文件 (*.csv)\0*.csv\0" for each file type, then "\0"
    std::wstring filter;
    const std::wstring names = question.filterName;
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
    if (chosenType != nullptr) *chosenType = static_cast<int>(dialog.nFilterIndex) - 1;
    return path.data();
}
