/*
 * Picks, once per program, a font face whose own glyphs draw every character in kShownCharacters.
 * Faces of the GB2312 character set are enumerated, the three preferred ones are moved to the
 * front, and each is tried at 16 px until one passes DrawsEvery. The default GUI font's face is
 * the fallback.
 */
#include "app/win32/covering_face.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<std::wstring> ChineseFaces() {
    std::vector<std::wstring> faces;
    LOGFONTW wanted{};
    wanted.lfCharSet = GB2312_CHARSET;
    HDC screen = GetDC(nullptr);
    // The callback reaches the list through lParam and returns 1 to keep the enumeration going.
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found) {
            auto& names = *reinterpret_cast<std::vector<std::wstring>*>(found);
            // '@' faces are for vertical text; a face comes once per style.
            if (font->lfFaceName[0] != L'@' && std::find(names.begin(), names.end(), font->lfFaceName) == names.end()) {
                names.emplace_back(font->lfFaceName);
            }
            return 1;
        },
        reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    // The usual interface faces of a Chinese Windows go first, in this order.
    const wchar_t* const preferred[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun"};
    // Rank is a preferred face's index, or 3 for any other, so the stable sort keeps the rest in
    // enumeration order: [SimSun, X, Microsoft YaHei] becomes [Microsoft YaHei, SimSun, X].
    const auto rank = [&](const std::wstring& face) {
        return std::find(std::begin(preferred), std::end(preferred), face) - std::begin(preferred);
    };
    std::stable_sort(faces.begin(), faces.end(),
                     [&](const std::wstring& a, const std::wstring& b) { return rank(a) < rank(b); });
    return faces;
}

bool FaceCovers(HDC dc, const std::wstring& face) {
    LOGFONTW font{};
    font.lfHeight = -16;
    font.lfCharSet = GB2312_CHARSET;
    // Copies at most 31 characters, so the zeroed name stays terminated.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectW(&font);
    const HGDIOBJ old = SelectObject(dc, handle);
    const bool covers = DrawsEvery(dc, kShownCharacters);
    // The old font goes back into the DC before the new one is deleted.
    SelectObject(dc, old);
    DeleteObject(handle);
    return covers;
}

std::wstring ChooseFace() {
    HDC screen = GetDC(nullptr);
    const std::vector<std::wstring> faces = ChineseFaces();
    const auto found =
        std::find_if(faces.begin(), faces.end(), [&](const std::wstring& face) { return FaceCovers(screen, face); });
    ReleaseDC(nullptr, screen);
    if (found != faces.end()) return *found;
    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    return gui.lfFaceName;
}

}  // namespace

// A face may map a character to an empty glyph (WenQuanYi Micro Hei's "℃"):
// a character other than a space counts only with an outline to draw.
bool DrawsEvery(HDC dc, std::wstring_view text) {
    std::vector<WORD> glyphs(text.size());
    if (GetGlyphIndicesW(dc, text.data(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR) {
        return false;
    }
    // Identity matrix: each FIXED value is the fraction and then the whole part, so {0, 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    for (size_t i = 0; i < text.size(); ++i) {
        if (glyphs[i] == 0xFFFF) return false;
        if (text[i] == L' ') continue;
        GLYPHMETRICS metrics{};
        // With a null buffer the call only sizes the outline; a size of 0 means an empty glyph.
        const DWORD outline =
            GetGlyphOutlineW(dc, glyphs[i], GGO_NATIVE | GGO_GLYPH_INDEX, &metrics, 0, nullptr, &identity);
        if (outline == 0 || outline == GDI_ERROR) return false;
    }
    return true;
}

const std::wstring& CoveringFace() {
    static const std::wstring face = ChooseFace();
    return face;
}
