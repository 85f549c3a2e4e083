/*
 * Implements the trend chart's window class, whose procedure finds its TrendChartPane in the
 * window's user data. Layout and pointer positions are kept in 96-DPI logical pixels: client sizes
 * and mouse coordinates are divided down by the window's DPI, and painting scales back up with a
 * world transform. Each paint lays the chart out afresh and draws it off screen before copying it
 * over. Pointer moves over the plot set pointerX and report a read-out through the pane's
 * callback; leaving clears both.
 */
#include "app/win32/trend_chart.h"

#include <algorithm>

#include "app/win32/dpi.h"
#include "app/win32/trend_painter.h"

namespace {

constexpr wchar_t kClassName[] = L"QAVN_TrendChart";

TrendChartPane* PaneOf(HWND chart) {
    return reinterpret_cast<TrendChartPane*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
}

// The window's size in the 96-DPI pixels the core lays the chart out in.
SIZE LogicalSize(HWND chart) {
    RECT client{};
    GetClientRect(chart, &client);
    const int dpi = static_cast<int>(WindowDpi(chart));
    // For example, a client 300 pixels wide at 144 DPI is 200 logical pixels.
    return {MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi)};
}

void Paint(HWND chart, TrendChartPane& pane) {
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(chart, &paint);
    RECT client{};
    GetClientRect(chart, &client);
    HDC memory = CreateCompatibleDC(screen);
    // At least 1x1, so a zero-sized window still gets a bitmap to select.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);

    const UINT dpi = WindowDpi(chart);
    SetGraphicsMode(memory, GM_ADVANCED);
    const float scale = static_cast<float>(dpi) / 96.0F;
    const XFORM toDevice{scale, 0, 0, scale, 0, 0};
    SetWorldTransform(memory, &toDevice);
    // The font is taken at 96 DPI because the world transform already scales text up to the
    // window's DPI.
    const LOGFONTW message = MessageFontAt(96);
    HFONT font = CreateFontIndirectW(&message);
    const HGDIOBJ oldFont = SelectObject(memory, font);

    const SIZE size = LogicalSize(chart);
    const Chart laidOut = LayOutChart(pane.data, pane.view, size.cx, size.cy);
    pane.linesPainted = PaintChart(memory, size.cx + 1, size.cy + 1, pane.data, laidOut, pane.pointerX);

    // Back to identity before BitBlt, because a scaling transform on the source DC would stretch
    // the copy.
    ModifyWorldTransform(memory, nullptr, MWT_IDENTITY);
    BitBlt(screen, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldFont);
    DeleteObject(font);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(chart, &paint);
}

void OnPointerLeft(HWND chart, TrendChartPane& pane) {
    if (!pane.pointerX) return;
    pane.pointerX.reset();
    InvalidateRect(chart, nullptr, FALSE);
    if (pane.hovered) pane.hovered("");
}

void OnPointerMoved(HWND chart, TrendChartPane& pane, int deviceX) {
    const Chart laidOut = ChartOf(chart, pane);
    const int x = MulDiv(deviceX, 96, static_cast<int>(WindowDpi(chart)));
    // Anywhere outside the plot's horizontal span counts as leaving, so the read-out clears when
    // the pointer crosses into the margins.
    if (x < laidOut.left || x > laidOut.left + laidOut.width) {
        OnPointerLeft(chart, pane);
        return;
    }
    // TME_LEAVE fires once per request, so it is requested again whenever tracking starts with no
    // position held.
    if (!pane.pointerX) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, chart, 0};
        TrackMouseEvent(&track);
    }
    pane.pointerX = x;
    InvalidateRect(chart, nullptr, FALSE);
    if (pane.hovered) pane.hovered(HoverText(HoverAt(pane.data, laidOut, x - laidOut.left)));
}

LRESULT CALLBACK ChartProcedure(HWND chart, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the creation parameter; messages that arrive before it find no pane and
    // go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    TrendChartPane* pane = PaneOf(chart);
    if (pane == nullptr) return DefWindowProcW(chart, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT:
            Paint(chart, *pane);
            return 0;
        case WM_SIZE:
            InvalidateRect(chart, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            // Sign-extends the low word, since x can be negative.
            OnPointerMoved(chart, *pane, static_cast<short>(LOWORD(lParam)));
            return 0;
        case WM_MOUSELEAVE:
            OnPointerLeft(chart, *pane);
            return 0;
        default:
            return DefWindowProcW(chart, message, wParam, lParam);
    }
}

}  // namespace

HWND CreateTrendChart(HWND parent, UINT_PTR id, TrendChartPane& pane) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ChartProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));  // IDC_CROSS
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly once registered
    // The pane's address goes in as the creation parameter that ChartProcedure stores at
    // WM_NCCREATE.
    return CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(id), windowClass.hInstance, &pane);
}

Chart ChartOf(HWND chart, const TrendChartPane& pane) {
    const SIZE size = LogicalSize(chart);
    return LayOutChart(pane.data, pane.view, size.cx, size.cy);
}

void RefreshTrendChart(HWND chart, TrendChartPane& pane) {
    if (chart == nullptr) return;
    InvalidateRect(chart, nullptr, FALSE);
    // With no pointer over the plot, or no listener, only the repaint is needed; otherwise the
    // read-out is recomputed at the same x, because the data under it may have changed.
    if (!pane.pointerX || !pane.hovered) return;
    const Chart laidOut = ChartOf(chart, pane);
    pane.hovered(HoverText(HoverAt(pane.data, laidOut, *pane.pointerX - laidOut.left)));
}
