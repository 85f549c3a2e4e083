// Every text of the register table is drawn in glyphs of the table's own
// font, whatever faces the machine has: tools/windows.sh runs this at 96 and
// 144 DPI and under a Chinese and an English locale.
#include "tests/win32/main_window_fixture.h"

#include <string>

#include "app/win32/covering_face.h"
#include "tests/support/replies.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

std::wstring HeaderText(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW entry{};
    entry.mask = LVCF_TEXT;
    entry.pszText = text;
    entry.cchTextMax = 256;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
    return text;
}

// The characters of `text` that the font selected into `dc` has no glyph for.
std::wstring Missing(HDC dc, const std::wstring& text) {
    std::wstring missing;
    for (wchar_t character : text) {
        if (!DrawsEvery(dc, std::wstring_view(&character, 1))) missing += character;
    }
    return missing;
}

TEST_F(MainWindowTest, TableTextsHaveNoMissingGlyph) {
    Click(kConnectButton);
    Click(kReadButton);
    ASSERT_TRUE(PumpUntil([&] { return !port.sent.empty(); }, 2s));
    Deliver(host, ReadReply(PackInUse()));
    const int rows = static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(rows, 50);

    HDC dc = GetDC(List());
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(List(), WM_GETFONT, 0, 0)));
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::wstring shown;
    const int columns = static_cast<int>(RegisterListColumns().size());
    for (int column = 0; column < columns; ++column) {
        shown += HeaderText(List(), column);
        for (int row = 0; row < rows; ++row) shown += Widen(CellText(List(), row, column));
    }
    const std::wstring missing = Missing(dc, shown);
    SelectObject(dc, old);
    ReleaseDC(List(), dc);

    EXPECT_NE(shown.find(L'℃'), std::wstring::npos) << "the table shows a temperature's unit";
    EXPECT_EQ(Narrow(missing), "") << "no glyph in " << Narrow(face);
}

// The face is chosen by its own glyphs, so the test prefix's or a user's
// font links cannot decide it.
TEST(CoveringFaceTest, DrawsLatinChineseAndTheUnitSigns) {
    LOGFONTW font{};
    font.lfHeight = -16;
    font.lfCharSet = GB2312_CHARSET;
    CoveringFace().copy(font.lfFaceName, LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectW(&font);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, handle);
    const std::wstring missing = Missing(dc, L"COM: 0003H 51.86 V 25.0 ℃ 10 Ω 当前电压值");
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(handle);
    EXPECT_EQ(Narrow(missing), "") << Narrow(CoveringFace());
}

}  // namespace
