// Drives the running Windows program from outside, as UI automation does:
// finds the window by its caption and its controls by their place, clicks
// with BM_CLICK, reads the list view's cells out of the program's memory and
// edits a title through the list view's own edit box. Checks what the
// simulated meter's trace file says was sent and answered.
//
//   e2e_driver session TRACE N   connect on COMn, read, compare, edit a register
//   e2e_driver restored N        a new start shows the remembered COMn
//   e2e_driver close             closes the window
//   e2e_driver shot N FILE.bmp   connects on COMn, reads, selects a row and
//                                saves the window as it is on the screen
//
// Prints one "PASS name" or "FAIL name: why" line per check; the exit code is
// the number of failures.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/control_names.h"
#include "app/win32/wide_text.h"
#include "app/window_layout.h"
#include "interfaces/settings_store.h"
#include "control/meter_session.h"
#include "link/number_texts.h"
#include "link/request_frames.h"
#include "registers/reply_decoding.h"
#include "registers/register_map.h"
#include "tests/win32/window_picture.h"

namespace {

using Registers = std::array<std::uint16_t, 50>;
using namespace std::chrono_literals;

constexpr int kEditedRegister = 0x09;         // nominal capacity, maximum 10000
constexpr const char* kTypedValue = "12000";  // above the maximum
constexpr int kWrittenValue = 10000;

int failures = 0;

void Check(bool ok, const std::string& name, const std::string& why = "") {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), ok || why.empty() ? "" : ": ",
                ok ? "" : why.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::string TextOf(HWND window) {
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

// The program's window and its controls, found the way automation finds them.
struct Target {
    HWND frame = nullptr;
    std::map<std::string_view, HWND> controls;
    HANDLE process = nullptr;

    HWND operator[](std::string_view name) const { return controls.at(name); }
};

std::optional<Target> FindProgram() {
    Target target;
    const std::wstring caption = Widen(kWindowCaption);
    // The window is shown once all its controls exist and OnWindowCreated has run.
    const bool shown = WaitFor(
        [&] {
            target.frame = FindWindowW(nullptr, caption.c_str());
            return target.frame != nullptr && IsWindowVisible(target.frame);
        },
        60s);
    if (!shown) return std::nullopt;
    // A control is the frame's child whose top-left corner is where the layout puts it.
    std::vector<HWND> children;
    for (HWND child = GetWindow(target.frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    // The layout is for 96 DPI; the program scales it to the screen's. The
    // interval box's left edge follows the check box's caption, so its top,
    // which no other control shares, finds it.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (const ControlLayout& entry : WindowControls()) {
        for (HWND child : children) {
            RECT place;
            GetWindowRect(child, &place);
            MapWindowPoints(nullptr, target.frame, reinterpret_cast<POINT*>(&place), 2);
            const bool left = entry.name == control::kIntervalBox || place.left == MulDiv(entry.left, dpi, 96);
            if (left && place.top == MulDiv(entry.top, dpi, 96)) target.controls[entry.name] = child;
        }
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(target.frame, &processId);
    target.process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    return target;
}

// LVM_GETITEMTEXT needs its LVITEM and buffer in the program's own memory.
class RemoteList {
public:
    RemoteList(const Target& target, HWND list) : process_(target.process), list_(list) {
        remote_ =
            static_cast<char*>(VirtualAllocEx(process_, nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
    ~RemoteList() { VirtualFreeEx(process_, remote_, 0, MEM_RELEASE); }
    RemoteList(const RemoteList&) = delete;
    RemoteList& operator=(const RemoteList&) = delete;

    int Rows() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

    std::string Cell(int row, int column) const {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = reinterpret_cast<wchar_t*>(remote_ + sizeof(LVITEMW));
        item.cchTextMax = kTextLength;
        WriteProcessMemory(process_, remote_, &item, sizeof item, nullptr);
        const auto length =
            SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_));
        std::wstring text(static_cast<size_t>(length), L'\0');
        ReadProcessMemory(process_, remote_ + sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t), nullptr);
        return Narrow(text);
    }

    // Selects and focuses one row (the LVITEM goes through the program's memory).
    void SelectRow(int row) const {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        WriteProcessMemory(process_, remote_, &item, sizeof item, nullptr);
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_));
    }

    // The row's first cell, in the list's client coordinates.
    RECT TitleCell(int row) const {
        RECT cell{LVIR_LABEL, 0, 0, 0};
        WriteProcessMemory(process_, remote_, &cell, sizeof cell, nullptr);
        SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote_));
        ReadProcessMemory(process_, remote_, &cell, sizeof cell, nullptr);
        return cell;
    }

private:
    static constexpr int kTextLength = 512;
    static constexpr size_t kSize = sizeof(LVITEMW) + kTextLength * sizeof(wchar_t);
    HANDLE process_;
    HWND list_;
    char* remote_ = nullptr;
};

// The lamp's colour as it is on the screen, at its centre.
COLORREF LampOnScreen(const Target& target) {
    RECT place;
    GetWindowRect(target[control::kLamp], &place);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
    ReleaseDC(nullptr, screen);
    return colour;
}

std::string ColourText(COLORREF colour) { return "colour " + DecimalText(static_cast<long long>(colour)); }

// The simulator's trace: "reply <n> <faults> <50 values>", "write <a> <v>", "text ...".
struct Trace {
    std::vector<Registers> replies;
    std::vector<std::pair<int, int>> writes;
};

std::string FileText(const std::wstring& path) {
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char block[4096];
        size_t length = 0;
        while ((length = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, length);
        std::fclose(file);
    }
    return text;
}

Trace ReadTrace(const std::wstring& path) {
    Trace trace;
    std::istringstream file(FileText(path));
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "reply") {
            std::string number;
            std::string faults;
            words >> number >> faults;
            Registers registers{};
            for (auto& value : registers) words >> value;
            if (words && faults == "ok") trace.replies.push_back(registers);
        } else if (kind == "write") {
            int address = 0;
            int value = 0;
            words >> address >> value;
            trace.writes.emplace_back(address, value);
        }
    }
    return trace;
}

// The rows the program must show for these registers: the reply framed as
// the meter sends it, decoded by the program's own decoding.
std::vector<std::array<std::string, 5>> ExpectedRows(const Registers& registers) {
    std::vector<std::uint8_t> frame{1, 3, 100};
    for (std::uint16_t value : registers) {
        frame.push_back(static_cast<std::uint8_t>(value >> 8));
        frame.push_back(static_cast<std::uint8_t>(value));
    }
    const auto crc = static_cast<std::uint16_t>(ModbusCrc16(frame));
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    const DecodedReply decoded = DecodeReply(frame, BuiltInRegisterMap());
    std::vector<std::array<std::string, 5>> rows;
    for (const DecodedRow& row : decoded.rows) {
        rows.push_back({row.title, row.value.value_or(""), row.bytes, row.address, std::string(row.remark)});
    }
    return rows;
}

// "" when the list shows exactly these rows, else the first difference.
std::string CompareTable(const RemoteList& list, const Registers& registers) {
    const auto expected = ExpectedRows(registers);
    if (list.Rows() != kRegisterCount) return "the list has " + DecimalText(list.Rows()) + " rows";
    for (int row = 0; row < kRegisterCount; ++row) {
        for (int column = 0; column < 5; ++column) {
            const std::string shown = list.Cell(row, column);
            if (shown != expected[row][column]) {
                return "row " + DecimalText(row) + " column " + DecimalText(column) + " shows \"" + shown +
                       "\", the meter's registers give \"" + expected[row][column] + "\"";
            }
        }
    }
    return "";
}

std::optional<std::string> Remembered(std::string_view path) {
    const std::wstring full = Widen(path);
    const size_t cut = full.rfind(L'\\');
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, full.substr(0, cut).c_str(), full.substr(cut + 1).c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return Narrow(value);
}

void Session(const Target& target, const std::wstring& tracePath, int port) {
    Check(SendMessageW(target[control::kPortNumber], CB_GETCURSEL, 0, 0) == 0, "first start selects COM1");
    Check(!Remembered(kModbusComPath), "first start finds nothing remembered");

    // A selection change runs no code of the program: setting it is all a user's pick does.
    SendMessageW(target[control::kPortNumber], CB_SETCURSEL, static_cast<WPARAM>(port - 1), 0);
    SendMessageW(target[control::kConnectButton], BM_CLICK, 0, 0);
    Check(TextOf(target[control::kConnectButton]) == kDisconnectCaption, "connect turns the button to disconnect",
          TextOf(target[control::kConnectButton]));
    Check(WaitFor([&] { return LampOnScreen(target) == LampGreen; }, 5s), "the lamp shows green after connecting",
          ColourText(LampOnScreen(target)));
    Check(Remembered(kModbusComPath) == DecimalText(port - 1) && Remembered(kModbusIdPath) == "0",
          "connecting stores the COM port and address 1 in the registry",
          Remembered(kModbusComPath).value_or("none") + ", " + Remembered(kModbusIdPath).value_or("none"));

    RemoteList list(target, target[control::kRegisterList]);
    SendMessageW(target[control::kReadButton], BM_CLICK, 0, 0);
    const bool filled = WaitFor([&] { return list.Rows() == kRegisterCount; }, 10s);
    Check(filled, "reading fills the table with 50 rows", DecimalText(list.Rows()) + " rows");
    if (!filled) return;
    const Trace beforeEdit = ReadTrace(tracePath);
    Check(!beforeEdit.replies.empty(), "the meter answered the read request");
    if (beforeEdit.replies.empty()) return;
    const std::string difference = CompareTable(list, beforeEdit.replies.back());
    Check(difference.empty(), "the table shows the meter's registers decoded", difference);

    // Edit the title of one row through the list view's own edit box.
    HWND edit =
        reinterpret_cast<HWND>(SendMessageW(target[control::kRegisterList], LVM_EDITLABELW, kEditedRegister, 0));
    Check(edit != nullptr, "the title of a row opens for editing");
    if (edit == nullptr) return;
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(kTypedValue).c_str()));
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);

    const std::pair expectedWrite{kEditedRegister, kWrittenValue};
    const bool written = WaitFor(
        [&] {
            const Trace trace = ReadTrace(tracePath);
            return !trace.writes.empty() && trace.writes.back() == expectedWrite;
        },
        10s);
    Check(written, "the edit reaches the meter as a write of the clamped value", "no \"write 9 10000\" in the trace");
    const bool readBack = WaitFor(
        [&] {
            const Trace trace = ReadTrace(tracePath);
            return !trace.replies.empty() && trace.replies.back()[kEditedRegister] == kWrittenValue &&
                   list.Rows() == kRegisterCount && list.Cell(kEditedRegister, 0) == DecimalText(kWrittenValue);
        },
        10s);
    Check(readBack, "the table is read back after the write", list.Cell(kEditedRegister, 0));
    if (readBack) {
        const std::string after = CompareTable(list, ReadTrace(tracePath).replies.back());
        Check(after.empty(), "the read-back table shows the meter's registers decoded", after);
    }

    // The ways a user opens the editor: F2 on the selected row, a double-click on a title.
    struct Way {
        const char* name;
        int value;
        bool doubleClick;
    };
    for (const Way way : {Way{"F2 on the selected row", 5000, false}, Way{"a double-click on the title", 6000, true}}) {
        HWND listView = target[control::kRegisterList];
        if (way.doubleClick) {
            const RECT cell = list.TitleCell(kEditedRegister);
            const LPARAM point = MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2);
            for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
                PostMessageW(listView, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, point);
            }
        } else {
            list.SelectRow(kEditedRegister);
            PostMessageW(listView, WM_KEYDOWN, VK_F2, 0);
        }
        HWND editor = nullptr;
        const bool opened = WaitFor(
            [&] {
                return (editor = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETEDITCONTROL, 0, 0))) != nullptr;
            },
            5s);
        Check(opened, std::string(way.name) + " opens the title editor");
        if (!opened) continue;
        SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(DecimalText(way.value)).c_str()));
        PostMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
        const std::pair wanted{kEditedRegister, way.value};
        const bool reached = WaitFor(
            [&] {
                const Trace trace = ReadTrace(tracePath);
                return !trace.writes.empty() && trace.writes.back() == wanted && !trace.replies.empty() &&
                       trace.replies.back()[kEditedRegister] == way.value &&
                       list.Cell(kEditedRegister, 0) == DecimalText(way.value);
            },
            10s);
        Check(reached, std::string("an edit opened by ") + way.name + " reaches the meter and is read back",
              list.Cell(kEditedRegister, 0));
    }
}

void Shot(const Target& target, int port, const std::wstring& path) {
    SendMessageW(target[control::kPortNumber], CB_SETCURSEL, static_cast<WPARAM>(port - 1), 0);
    SendMessageW(target[control::kConnectButton], BM_CLICK, 0, 0);
    RemoteList list(target, target[control::kRegisterList]);
    SendMessageW(target[control::kReadButton], BM_CLICK, 0, 0);
    Check(WaitFor([&] { return list.Rows() == kRegisterCount; }, 10s), "reading fills the table for the picture");
    // A row selected, as a user would have it, with its editor closed.
    SetForegroundWindow(target.frame);
    list.SelectRow(kEditedRegister);
    RedrawWindow(target.frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SendMessageW(target.frame, WM_NULL, 0, 0);  // painted by the time this returns
    Check(SaveWindow(target.frame, path), "the window is saved as a picture");
}

void Restored(const Target& target, int port) {
    Check(SendMessageW(target[control::kPortNumber], CB_GETCURSEL, 0, 0) == port - 1 &&
              TextOf(target[control::kPortNumber]) == DecimalText(port),
          "a new start selects the remembered COM port", TextOf(target[control::kPortNumber]));
    Check(TextOf(target[control::kDeviceId]) == "1", "a new start selects the remembered address 1",
          TextOf(target[control::kDeviceId]));
    Check(TextOf(target[control::kBaudRate]) == "9600", "the baud rate starts at 9600",
          TextOf(target[control::kBaudRate]));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    const std::optional<Target> target = FindProgram();
    Check(target.has_value(), "the program's window is found by its caption");
    if (!target) return failures;
    Check(target->controls.size() == 19, "every visible and hidden control is where the layout puts it",
          DecimalText(static_cast<long long>(target->controls.size())) + " found");

    if (command == L"session" && argc > 3) {
        Session(*target, argv[2], _wtoi(argv[3]));
    } else if (command == L"restored" && argc > 2) {
        Restored(*target, _wtoi(argv[2]));
    } else if (command == L"shot" && argc > 3) {
        Shot(*target, _wtoi(argv[2]), argv[3]);
    } else if (command == L"close") {
        PostMessageW(target->frame, WM_CLOSE, 0, 0);
    } else {
        std::fprintf(stderr, "usage: e2e_driver session TRACE N | restored N | shot N FILE.bmp | close\n");
        return 2;
    }
    return failures;
}
