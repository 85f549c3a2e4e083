// The whole program on a pseudo-terminal standing in for the meter's line.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "app/qt/register_list.h"
#include "app/qt/text.h"
#include "control/meter_session.h"
#include "tests/qt/program_fixture.h"
#include "tests/qt/pty_pair.h"
#include "tests/support/frames.h"
#include "tests/support/replies.h"

namespace {

// Each test has its own pty pair, stored as COM1 before the program starts, so connecting on the
// port selected at start opens the pty slave.
class SerialLineTest : public ProgramTest {
protected:
    void SetUp() override {
        // Stored before Start, so the port's device is already set when the program comes up.
        Store("Ports/COM1", QString::fromStdString(meter_.SlavePath()));
        Start();
    }

    void Connect() {
        Click(control::kConnectButton);
        // A green lamp means the line is open; on failure the lamp's tool tip is printed with the
        // reason.
        ASSERT_EQ(window().Colour(control::kLamp), LampGreen)
            << ToUtf8(window().Control<QWidget>(control::kLamp).toolTip());
    }

    // Register i holds 1000 * i + 7: 7, 1007 and so on up to 49007, which still fits 16 bits;
    // every value differs, so a row in the wrong place is noticed.
    static Registers Distinct() {
        Registers registers{};
        for (int i = 0; i < 50; ++i) registers[static_cast<size_t>(i)] = static_cast<std::uint16_t>(1000 * i + 7);
        return registers;
    }

    // Pads to five digits: 7 gives 00007 and 9007 gives 09007, as the table titles a register.
    static std::string TitleOf(std::uint16_t value) {
        const std::string digits = std::to_string(value);
        return std::string(5 - digits.size(), '0') + digits;
    }

    // The table counts as showing a reply only when all 50 row titles match.
    bool TableShows(const Registers& registers) {
        for (int row = 0; row < 50; ++row) {
            if (window().RowTitle(control::kRegisterList, row) != TitleOf(registers[static_cast<size_t>(row)]))
                return false;
        }
        return true;
    }

    // Connects, asks for the registers and answers like the meter.
    void FillTable() {
        Connect();
        Click(control::kReadButton);
        // The request is checked byte for byte before the meter answers, so it only answers what
        // it was asked.
        ASSERT_EQ(meter_.Receive(8), kReadRequestAddress1);
        meter_.Write(ReadReply(Distinct()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return TableShows(Distinct()); }, 5000));
    }

    // Opens the title editor of `row` with F2 and types `text` over the title.
    QLineEdit* TypeIntoRow(int row, const char* text) {
        RegisterListView& list = window().RegisterList();
        list.setFocus();
        // Column 0 holds the title that the editor changes.
        list.setCurrentIndex(list.model()->index(row, 0));
        QTest::keyClick(&list, Qt::Key_F2);
        // F2 gives the editor focus; null when no line edit has it, which callers assert.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor != nullptr) QTest::keyClicks(editor, text);
        return editor;
    }

    PtyPair meter_;
};

TEST_F(SerialLineTest, ReplyBytesReachTheTableInOrder) {
    Connect();
    Click(control::kReadButton);
    EXPECT_EQ(meter_.Receive(8), kReadRequestAddress1);
    const Bytes reply = ReadReply(Distinct());
    // In pieces, as a slow line delivers them.
    meter_.Write(Bytes(reply.begin(), reply.begin() + 40));
    // Waiting between the two pieces lets the program take in the first 40 bytes on their own
    // before the rest arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().Colour(control::kLamp) == LampGreen; }, 5000));
    meter_.Write(Bytes(reply.begin() + 40, reply.end()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TableShows(Distinct()); }, 5000));
    // Nothing of the reply may be left in the receive buffer once the table shows it.
    EXPECT_EQ(window().Content(control::kReceiveBuffer), "");
}

// A row, the text typed over its title, and the exact write frame expected on the line.
struct EditCase {
    int row;
    const char* typed;
    Bytes frame;
};

TEST_F(SerialLineTest, ConfirmedEditPutsTheExactWriteFrameOnTheLine) {
    const EditCase cases[] = {
        {9, "1234", {0x01, 0x06, 0x00, 0x09, 0x04, 0xD2, 0xDB, 0x55}},
        {9, "60000", {0x01, 0x06, 0x00, 0x09, 0x27, 0x10, 0x43, 0xF4}},  // held at the register's maximum, 10000
        {5, "-5", {0x01, 0x06, 0x00, 0x05, 0x00, 0x00, 0x99, 0xCB}},
    };
    // The cases run in order on one filled table; each ends with the table back at Distinct(), so
    // the next starts from the same state.
    FillTable();
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* editor = TypeIntoRow(c.row, c.typed);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(meter_.Receive(8), c.frame);
        // The title keeps the text as typed, even when the frame sent carries another value.
        EXPECT_EQ(window().RowTitle(control::kRegisterList, c.row), c.typed);
        // The meter answers the write, and the read-back after it gets an answer too.
        meter_.Write(Bytes(8, 0));
        EXPECT_EQ(meter_.Receive(8), kReadRequestAddress1);
        meter_.Write(ReadReply(Distinct()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return TableShows(Distinct()); }, 5000));
    }
}

TEST_F(SerialLineTest, EscapeWritesNothing) {
    FillTable();
    QLineEdit* editor = TypeIntoRow(9, "1234");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    // What goes out first after the edit is the read-back, no write before it.
    EXPECT_EQ(meter_.Receive(8), kReadRequestAddress1);
    // Row 9 keeps Distinct's 9007, padded to five digits.
    EXPECT_EQ(window().RowTitle(control::kRegisterList, 9), "09007");
}

TEST_F(SerialLineTest, FailedOpenTellsPortDeviceAndReasonOnTheLamp) {
    Store("Ports/COM3", "/nonexistent/qavn-meter");
    // Index 2 selects COM3, stored with a device path that does not exist, so the open fails.
    window().SetSelectedIndex(control::kPortNumber, 2);
    Click(control::kConnectButton);
    EXPECT_EQ(window().Colour(control::kLamp), LampRed);
    // The lamp's tool tip must quote this error word for word, besides the port name and its
    // device path.
    const std::string reason = program().port().OpenError();
    EXPECT_NE(reason.find("does not exist"), std::string::npos);
    const std::string tip = ToUtf8(window().Control<QWidget>(control::kLamp).toolTip());
    EXPECT_NE(tip.find("COM3"), std::string::npos) << tip;
    EXPECT_NE(tip.find("/nonexistent/qavn-meter"), std::string::npos) << tip;
    EXPECT_NE(tip.find(reason), std::string::npos) << tip;
}

TEST_F(SerialLineTest, PortNumberToolTipNamesTheDeviceItOpens) {
    Store("Ports/COM3", "/dev/qavn-elsewhere");
    const auto tip = [&] { return ToUtf8(window().Control<QWidget>(control::kPortNumber).toolTip()); };
    // Before the selection changes the tip names the COM1 pty; after index 2 it names COM3 and its
    // stored device.
    EXPECT_NE(tip().find(meter_.SlavePath()), std::string::npos) << tip();
    window().SetSelectedIndex(control::kPortNumber, 2);
    EXPECT_NE(tip().find("COM3"), std::string::npos) << tip();
    EXPECT_NE(tip().find("/dev/qavn-elsewhere"), std::string::npos) << tip();
}

TEST_F(SerialLineTest, LostDeviceDisconnects) {
    Connect();
    // With the master closed the slave end hangs up, and the program must notice this without any
    // user action.
    meter_.CloseMaster();
    // Waits up to five seconds for the connect button to show its caption for a closed line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().Caption(control::kConnectButton) == "联机"; }, 5000));
    EXPECT_EQ(window().Colour(control::kLamp), LampGray);
    const std::string tip = ToUtf8(window().Control<QWidget>(control::kLamp).toolTip());
    // The tip names the port with its device in brackets, as COM1 (slave path).
    EXPECT_NE(tip.find("COM1 (" + meter_.SlavePath() + ")"), std::string::npos) << tip;
}

TEST_F(SerialLineTest, ClosingWhileConnectedSendsAndStoresNothing) {
    Connect();
    // The connect already stored its choices; this snapshot must still be the file after closing.
    const QByteArray settings = SettingsFile();
    ASSERT_TRUE(settings.contains("Modbus_com"));  // the connect stored its choices
    // A change made while connected that closing must not write to the settings.
    window().SetSelectedIndex(control::kDeviceId, 7);
    EXPECT_TRUE(window().close());
    // Destroying the program after the close; any frame or settings write made on the way out
    // would show in the checks below.
    program_.reset();
    QCoreApplication::processEvents();
    // Pending reads without waiting, so this checks only what the program had already sent.
    EXPECT_EQ(meter_.Pending(), Bytes{});
    EXPECT_EQ(SettingsFile(), settings);
}

}  // namespace
