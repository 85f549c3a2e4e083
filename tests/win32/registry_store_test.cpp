/*
 * Tests RegistryStore against the real HKEY_CURRENT_USER, under a key of the tests' own. SetUp and
 * TearDown delete that whole tree, so every test starts with no key at all. Each path handed to
 * Read or Write is the key path followed by the value name as its last component. Raw skips the
 * store and reads the value's type and text with the Win32 API, which shows what Write actually
 * left behind.
 */
#include "app/win32/registry_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A key of the tests' own, removed again afterwards.
class RegistryStoreTest : public ::testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"Software\\QAVN_30517_win32_tests";
    static constexpr std::string_view kIdPath = "Software\\QAVN_30517_win32_tests\\Modbus_id";
    static constexpr std::string_view kComPath = "Software\\QAVN_30517_win32_tests\\Modbus_com";

    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    // What the registry itself holds under the key: type and text.
    static std::pair<DWORD, std::wstring> Raw(const wchar_t* value) {
        HKEY key = nullptr;
        // A key that is missing comes back as type 0 with empty text, and a value that is missing
        // also leaves type 0 and the zeroed text.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {0, L""};
        wchar_t text[64] = {};
        DWORD type = 0;
        // One wide character is held back from the buffer, so a value of up to 63 characters still
        // ends in the array's zero terminator.
        DWORD size = sizeof text - sizeof(wchar_t);
        RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return {type, text};
    }

    RegistryStore store;
};

TEST_F(RegistryStoreTest, MissingKeyOrValueGivesNothing) {
    EXPECT_EQ(store.Read(kIdPath), std::nullopt);
    store.Write(kComPath, "4");
    EXPECT_EQ(store.Read(kIdPath), std::nullopt);
}

TEST_F(RegistryStoreTest, WritesAStringValueNamedByTheLastComponent) {
    store.Write(kIdPath, "6");
    store.Write(kComPath, "-1");
    EXPECT_EQ(Raw(L"Modbus_id"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"6")));
    EXPECT_EQ(Raw(L"Modbus_com"), std::make_pair(DWORD{REG_SZ}, std::wstring(L"-1")));
}

TEST_F(RegistryStoreTest, ReadsBackWhatWasWrittenLast) {
    // The empty text and the non-ASCII text check that the round trip keeps both as they are.
    for (const std::string_view text : {"0", "49", "", "设备"}) {
        store.Write(kIdPath, text);
        EXPECT_EQ(store.Read(kIdPath), text);
    }
}

}  // namespace
