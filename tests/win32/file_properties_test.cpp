// What Explorer shows of the program: the version resource and the icon's
// renderings. The test program links the same resources as the .exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/win32/wide_text.h"

namespace {

// The two programs: the window's resources are linked into this test program
// too; the reader is the .exe built next to it (tests/win32/CMakeLists.txt).
struct Program {
    // The base name that the OriginalFilename check expects, with ".exe" appended there.
    const char* name;
    std::wstring path;
};

// Yields the running test program's own path (GetModuleFileNameW with a null module) and the
// reader's path from QAVN_READER_EXE; both go through the same checks.
std::vector<Program> Programs() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return {{"qavn_meter_host", own}, {"qavn_meter", Widen(QAVN_READER_EXE)}};
}

std::vector<BYTE> VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    // GetFileVersionInfoSizeW returns 0 when the file has no version resource or cannot be read,
    // which leaves the vector empty and skips the read; a failed read also clears it, so callers
    // only need to test empty().
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (info.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data())) {
        info.clear();
    }
    return info;
}

std::string StringValue(std::vector<BYTE>& info, const wchar_t* table, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
    // The query path is "\StringFileInfo\<table>\<name>"; value points into info, so info must
    // stay alive until Narrow has copied it, and an absent entry gives the "(missing)" text the
    // tests compare against.
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return "(missing)";
    return Narrow(value);
}

// The manifest resource, as text.
std::string Manifest(const std::wstring& path) {
    // Loading as a data file maps the resources without running the module, so another .exe can be
    // inspected; a file that will not load gives "", and the find checks then fail with the empty
    // manifest printed.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return "";
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // The resource is not null-terminated, so SizeofResource bounds the copy, which has to
        // happen before FreeLibrary unmaps the bytes.
        text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

// Each field is checked in both string tables the test name refers to, so a field present in one
// language but missing from the other still fails; the FileDescription and LegalCopyright checks
// below then look for a word in each language's text.
TEST(FileProperties, VersionResourceCarriesTheProjectVersionAndNamesInEnglishAndChinese) {
    for (const Program& program : Programs()) {
        SCOPED_TRACE(program.name);
        std::vector<BYTE> info = VersionInfo(program.path);
        ASSERT_FALSE(info.empty()) << "no version resource";
        for (const wchar_t* table : {L"040904B0", L"080404B0"}) {
            SCOPED_TRACE(Narrow(table));
            EXPECT_EQ(StringValue(info, table, L"FileVersion"), QAVN_VERSION);
            EXPECT_EQ(StringValue(info, table, L"ProductVersion"), QAVN_VERSION);
            EXPECT_EQ(StringValue(info, table, L"OriginalFilename"), std::string(program.name) + ".exe");
            for (const wchar_t* name : {L"CompanyName", L"LegalCopyright", L"ProductName", L"FileDescription"}) {
                EXPECT_NE(StringValue(info, table, name), "(missing)") << Narrow(name);
            }
        }
        EXPECT_NE(StringValue(info, L"040904B0", L"FileDescription").find("meter"), std::string::npos);
        EXPECT_NE(StringValue(info, L"080404B0", L"FileDescription").find("仪表"), std::string::npos);
        EXPECT_NE(StringValue(info, L"080404B0", L"LegalCopyright").find("版权所有"), std::string::npos);

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        // The fixed part holds the version as numbers: 1.2.3 is stored as dwFileVersionMS
        // 0x00010002 with 3 in the high word of dwFileVersionLS; the fourth part is not read, so
        // only three-part versions compare equal here.
        const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                    std::to_string(HIWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(numbers, QAVN_VERSION);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        const std::string manifest = Manifest(program.path);
        // The manifest carries four parts, so ".0" is appended by literal concatenation, which
        // needs QAVN_VERSION to be a string literal.
        EXPECT_NE(manifest.find("version=\"" QAVN_VERSION ".0\""), std::string::npos) << manifest;
        EXPECT_NE(manifest.find("supportedOS"), std::string::npos) << manifest;
    }
}

TEST(FileProperties, ReaderTakesUtf8AsItsCodePage) {
    const std::string manifest = Manifest(Widen(QAVN_READER_EXE));
    EXPECT_NE(manifest.find(">UTF-8</activeCodePage>"), std::string::npos) << manifest;
}

#pragma pack(push, 2)
// A group icon directory entry; packing to 2 makes it 14 bytes so the array lines up right after
// the directory's 6-byte header.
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
    // The directory opens with three WORDs (reserved, type, count), so directory[2] is the entry
    // count and the entries start at directory + 3.
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
    const auto* entries = reinterpret_cast<const IconEntry*>(directory + 3);
    std::set<int> sizes;
    for (WORD i = 0; i < directory[2]; ++i) {
        EXPECT_EQ(entries[i].width, entries[i].height);
        EXPECT_EQ(entries[i].bits, 32);
        sizes.insert(entries[i].width);
    }
    // A set drops duplicates, so this checks which sizes exist, not how many entries there are.
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48}));
    // Each size loads as itself, not as a shrunken 48 px one.
    for (int size : {16, 32}) {
        auto icon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO parts{};
        // GetIconInfo hands back its own colour and mask bitmaps, which are deleted here along
        // with the icon.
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
