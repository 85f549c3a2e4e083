// What Explorer shows of the program: the version resource and the icon's
// renderings. The test program links the same resources as the .exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/win32/wide_text.h"

namespace {

std::vector<BYTE> OwnVersionInfo() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path, &ignored));
    if (info.empty() || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data())) info.clear();
    return info;
}

std::string StringValue(std::vector<BYTE>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return "(missing)";
    return Narrow(value);
}

TEST(FileProperties, VersionResourceCarriesTheProjectVersionAndNames) {
    std::vector<BYTE> info = OwnVersionInfo();
    ASSERT_FALSE(info.empty()) << "no version resource";
    EXPECT_EQ(StringValue(info, L"FileVersion"), QAVN_VERSION);
    EXPECT_EQ(StringValue(info, L"ProductVersion"), QAVN_VERSION);
    EXPECT_EQ(StringValue(info, L"OriginalFilename"), "qavn_meter_host.exe");
    EXPECT_NE(StringValue(info, L"ProductName").find("meter"), std::string::npos);
    EXPECT_NE(StringValue(info, L"FileDescription").find("meter"), std::string::npos);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, QAVN_VERSION);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
struct IconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(FileProperties, IconHasItsSmallAndLargeRenderings) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
    const auto* entries = reinterpret_cast<const IconEntry*>(directory + 3);
    std::set<int> sizes;
    for (WORD i = 0; i < directory[2]; ++i) {
        EXPECT_EQ(entries[i].width, entries[i].height);
        EXPECT_EQ(entries[i].bits, 32);
        sizes.insert(entries[i].width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48}));
    // Each size loads as itself, not as a shrunken 48 px one.
    for (int size : {16, 32}) {
        auto icon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO parts{};
        GetIconInfo(icon, &parts);
        BITMAP colour{};
        GetObjectW(parts.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        DestroyIcon(icon);
    }
}

}  // namespace
