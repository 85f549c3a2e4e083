// The window on a real COM port loses its device when the cable's relay
// unplugs the port, says so, and reads again by itself once the port is back.
#include "tests/win32/main_window_fixture.h"

#include "app/win32/line_settings.h"
#include "messages/messages.h"
#include "link/number_texts.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/support/replies.h"
#include "tests/win32/com_cable.h"
#include "tests/win32/com_port_program.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

// Drives the window over a real null-modem pair: the program opens port `line` while this fixture
// holds port `meterLine` and answers as the meter.
class LostDeviceTest : public ::testing::Test, protected ComPortProgram<FakeSettingsStore> {
protected:
    void SetUp() override {
        // CableEnds fills both port numbers; without a configured pair the test is skipped.
        if (!CableEnds(line, meterLine)) GTEST_SKIP() << "no null-modem pair of COM ports in QAVN_COM_PAIR";
        const std::wstring device = L"\\\\.\\COM" + std::to_wstring(meterLine);
        // The meter's end is opened with no sharing, as the only handle on that port.
        meter = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(meter, INVALID_HANDLE_VALUE) << "COM" << meterLine << " does not open";
        ConfigureComPort(meter, 9600);
        ASSERT_TRUE(OpenWindow());
    }
    // The window goes first, then the meter's end; a port left unplugged is plugged back and
    // waited for so later tests find it.
    void TearDown() override {
        CloseWindow();
        if (meter != INVALID_HANDLE_VALUE) CloseHandle(meter);
        if (unplugged) {
            Unplug(false);
            EXPECT_TRUE(ComPortComesBack(line));
        }
    }

    // Plays the meter on the far end: every read request gets `registers`.
    void AnswerRequests() {
        // Bytes are appended to `heard` until a read returns nothing, so a request split over
        // several reads is joined.
        std::uint8_t buffer[256];
        DWORD read = 0;
        while (ReadFile(meter, buffer, sizeof buffer, &read, nullptr) && read > 0) {
            heard.insert(heard.end(), buffer, buffer + read);
        }
        // Requests are 8 bytes; a frame whose second byte is not 3 is a cut-off tail, dropped one
        // byte at a time until a read request lines up. Example: 3 leftover bytes followed by a
        // full request lose those 3 bytes, then the request is answered.
        while (heard.size() >= 8) {
            if (heard[1] != 3) {  // the tail of a request cut by the unplugging
                heard.erase(heard.begin());
                continue;
            }
            // The reply echoes the request's first byte as the device address and carries the
            // current `registers`.
            const Bytes reply = ReadReply(registers, heard[0]);
            DWORD written = 0;
            WriteFile(meter, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr);
            heard.erase(heard.begin(), heard.begin() + 8);
        }
    }

    // Runs the message loop, the meter answering, until the condition holds, at most `bound`.
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        // AnswerRequests runs on every round of the loop, so requests are answered while the
        // window waits.
        return PumpMessagesUntil(condition, bound, [this] { AnswerRequests(); });
    }

    // The text of row 3, column 1, which changes when register 3 changes.
    std::string Voltage() const { return CellText(window.Handle(kRegisterList), 3, 1); }

    int line = 0;
    int meterLine = 0;
    HANDLE meter = INVALID_HANDLE_VALUE;
    Bytes heard;
    Registers registers = PackInUse();
    // True while the relay has the port unplugged, so TearDown knows to plug it back.
    bool unplugged = false;
};

TEST_F(LostDeviceTest, UnpluggedPortIsSaidLostAndReadsAgainWithoutAClickOnceBack) {
    // The port list's items count from 1, so index line - 1 picks this port.
    window.SetSelectedIndex(kPortNumber, line - 1);
    SendMessageW(window.Handle(kConnectButton), BM_CLICK, 0, 0);
    ASSERT_EQ(window.Caption(kConnectButton), kDisconnectCaption) << LampTip(frame, window.Handle(kLamp));
    // A 0.2 s interval with auto refresh on keeps reads going out without further clicks.
    window.SetContent(kIntervalBox, "0.2");
    SendMessageW(window.Handle(kAutoRefreshBox), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Voltage().empty(); }, 3s)) << "no reply shown before the loss";
    const std::string before = Voltage();

    // Unplug reports whether the relay acted; false fails the test here.
    unplugged = Unplug(true);
    ASSERT_TRUE(unplugged) << "QAVN_COM_UNPLUG names no file the cable's relay watches";
    // The lamp's tip must contain the DeviceLost text filled with the program's line name.
    const std::string lost = Say(Message::DeviceLost, {{"port", host.program.lineName}});
    EXPECT_TRUE(PumpUntil([&] { return LampTip(frame, window.Handle(kLamp)).find(lost) != std::string::npos; }, 3s))
        << LampTip(frame, window.Handle(kLamp));

    // A new register value makes the first reply after the replug differ from `before`, so an old
    // reading cannot pass.
    registers[3] = static_cast<std::uint16_t>(registers[3] + 123);  // the meter has moved on meanwhile
    // No click follows this line: the window must find the port and read on its own.
    unplugged = !Unplug(false);
    EXPECT_TRUE(PumpUntil([&] { return !Voltage().empty() && Voltage() != before; }, 3s))
        << "still " << Voltage() << "; lamp: " << LampTip(frame, window.Handle(kLamp));
    // After recovery auto refresh is still checked and the connect button keeps its connected
    // caption.
    EXPECT_TRUE(window.Checked(kAutoRefreshBox));
    EXPECT_EQ(window.Caption(kConnectButton), kDisconnectCaption);
}

}  // namespace
