#pragma once
// The null-modem cable that tools/windows.sh lays between two COM ports
// (tools/com_pair.py), as the tests see it from inside Wine.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The two COM numbers that QAVN_COM_PAIR names ("12,13"); false without a cable.
inline bool CableEnds(int& first, int& second) {
    const char* pair = std::getenv("QAVN_COM_PAIR");
    return pair != nullptr && std::sscanf(pair, "%d,%d", &first, &second) == 2;
}

// The cable's relay unplugs the first COM port of the pair while the file
// that QAVN_COM_UNPLUG names exists (tools/com_pair.py). False without one.
inline bool Unplug(bool unplugged) {
    const char* file = std::getenv("QAVN_COM_UNPLUG");
    if (file == nullptr) return false;
    if (!unplugged) return DeleteFileA(file) != 0;
    HANDLE made = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (made == INVALID_HANDLE_VALUE) return false;
    CloseHandle(made);
    return true;
}

// The relay has plugged the port back in: it opens again, within a bounded wait.
inline bool ComPortComesBack(int line) {
    const std::wstring device = L"\\\\.\\COM" + std::to_wstring(line);
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (GetTickCount64() < deadline) {
        HANDLE port = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (port != INVALID_HANDLE_VALUE) {
            CloseHandle(port);
            return true;
        }
        Sleep(20);
    }
    return false;
}
