// The register table's values turn grey when a request after them has gone
// unanswered past the response timeout, and black again with a good reply.
#include "tests/win32/main_window_fixture.h"

#include <algorithm>

#include "tests/support/replies.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

class StaleRowsTest : public MainWindowTest {
protected:
    void SetUp() override {
        host.now = [this] { return now; };
        MainWindowTest::SetUp();
        Click(kConnectButton);
    }

    void Read(const Registers& registers) {
        Click(kReadButton);
        Deliver(host, ReadReply(registers));
    }

    // The darkest grey level (0 black, 255 white) inside the voltage's value
    // cell as the list paints it now.
    int DarkestInValueCell() {
        RECT cell{};
        cell.top = 1;  // the value column
        cell.left = LVIR_LABEL;
        SendMessageW(List(), LVM_GETSUBITEMRECT, 3, reinterpret_cast<LPARAM>(&cell));
        InflateRect(&cell, -2, -2);  // inside the grid lines
        RECT client{};
        GetClientRect(List(), &client);
        HDC screen = GetDC(List());
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
        const HGDIOBJ old = SelectObject(memory, picture);
        SendMessageW(List(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        int darkest = 255;
        for (int y = cell.top; y < cell.bottom; ++y) {
            for (int x = cell.left; x < cell.right; ++x) {
                const COLORREF pixel = GetPixel(memory, x, y);
                darkest = std::min(darkest, (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3);
            }
        }
        SelectObject(memory, old);
        DeleteObject(picture);
        DeleteDC(memory);
        ReleaseDC(List(), screen);
        return darkest;
    }

    TimePoint now = TimePoint{} + 1000s;
};

TEST_F(StaleRowsTest, ValuesTurnGreyWhenARequestGoesUnansweredAndBlackWithTheNextReply) {
    Read(PackInUse());
    const int fresh = DarkestInValueCell();
    EXPECT_LT(fresh, 60) << "values just read are in the text colour";

    now += 3s;
    Click(kReadButton);  // the meter stays silent
    now += 2s;
    ResponseTimeout();
    const int stale = DarkestInValueCell();
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_GE(stale, (GetRValue(grey) + GetGValue(grey) + GetBValue(grey)) / 3 - 10) << "stale values are grey";

    now += 1s;
    Read(PackInUse());
    EXPECT_EQ(DarkestInValueCell(), fresh) << "a good reply makes them current again";
}

}  // namespace
