#pragma once
// What every SerialPort keeps (interfaces/serial_port.h), as one suite that
// each implementation instantiates with a rig of its own: the port and the
// far end of its line.
//
//   struct Rig {
//       SerialPort& port();
//       int WorkingLine();        // a port number that opens
//       int MissingLine();        // a port number with no device behind it
//       Bytes AtFarEnd(size_t count);  // the next bytes the line carried, a bounded wait; fewer if no more came
//       void FromFarEnd(const Bytes& bytes);
//       Bytes Handed(size_t count);    // bytes handed to the byte handler so far, a bounded wait
//       void HangUp();            // the device goes away
//       int Lost();               // device-lost events so far, after a bounded wait for the first
//       static constexpr bool kDelivers;  // the port itself hands on received bytes and losses
//       // Optional: why the rig's line cannot go away; the test of a lost device is skipped.
//       static constexpr const char* kCannotHangUp;
//       // Optional: why the rig has no line at all; every test is skipped.
//       std::optional<std::string> Unavailable() const;
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, SerialPortContract, Rig);
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "interfaces/serial_port.h"
#include "link/line_types.h"
#include "tests/fakes/gbk.h"

// The first `count` bytes of `arrived` (fewer if fewer came), taken out: for
// rigs whose far end hands over more than was asked for.
inline Bytes TakeFront(Bytes& arrived, size_t count) {
    const auto end = arrived.begin() + static_cast<std::ptrdiff_t>(std::min(count, arrived.size()));
    Bytes front(arrived.begin(), end);
    arrived.erase(arrived.begin(), end);
    return front;
}

template <class Rig>
class SerialPortContract : public testing::Test {
protected:
    void SetUp() override {
        if constexpr (requires { rig_.Unavailable(); }) {
            if (const auto why = rig_.Unavailable()) GTEST_SKIP() << *why;
        }
    }

    SerialPort& port() { return rig_.port(); }

    void OpenWorkingLine() {
        port().SetPortNumber(rig_.WorkingLine());
        port().SetBaudRate(9600);
        ASSERT_TRUE(port().Open()) << port().OpenError();
    }

    Rig rig_;
};

TYPED_TEST_SUITE_P(SerialPortContract);

TYPED_TEST_P(SerialPortContract, SendPutsAllBytesOnTheLineInOrder) {
    this->OpenWorkingLine();
    const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x32, 0xC4, 0x1F};
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    this->port().Send(request);
    this->port().Send(all);
    EXPECT_EQ(this->rig_.AtFarEnd(request.size()), request);
    EXPECT_EQ(this->rig_.AtFarEnd(all.size()), all);
}

TYPED_TEST_P(SerialPortContract, SendTextPutsItsGbkBytesWithNothingAppended) {
    this->OpenWorkingLine();
    this->port().SendText("pwd=3851");
    this->port().SendText("RQMB");
    this->port().SendText("设备");
    Bytes expected = ToGbk("pwd=3851RQMB");
    const Bytes chinese = ToGbk("设备");
    ASSERT_EQ(chinese, (Bytes{0xC9, 0xE8, 0xB1, 0xB8}));
    expected.insert(expected.end(), chinese.begin(), chinese.end());
    EXPECT_EQ(this->rig_.AtFarEnd(expected.size() + 1), expected);
}

TYPED_TEST_P(SerialPortContract, ClosedPortSendsNothing) {
    SerialPort& port = this->port();
    port.Send(Bytes{0xEE});  // never opened
    port.SendText("never");
    port.Close();
    this->OpenWorkingLine();
    port.Close();
    port.Send(Bytes{0xEE});  // closed again
    port.SendText("closed");
    port.Close();
    this->OpenWorkingLine();
    port.Send(Bytes{0x42});
    EXPECT_EQ(this->rig_.AtFarEnd(2), Bytes{0x42});
}

TYPED_TEST_P(SerialPortContract, FailedOpenSaysWhyAndLeavesThePortClosed) {
    SerialPort& port = this->port();
    port.SetPortNumber(this->rig_.MissingLine());
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.OpenError().empty());
    port.Send(Bytes{0xEE});
    port.Close();
    this->OpenWorkingLine();
    port.Send(Bytes{0x42});
    EXPECT_EQ(this->rig_.AtFarEnd(2), Bytes{0x42});
}

TYPED_TEST_P(SerialPortContract, PortNumberTakesEffectAtTheNextOpen) {
    this->OpenWorkingLine();
    SerialPort& port = this->port();
    port.SetPortNumber(this->rig_.MissingLine());
    port.Send(Bytes{0x01});  // still on the line that is open
    EXPECT_EQ(this->rig_.AtFarEnd(1), Bytes{0x01});
    port.Close();
    EXPECT_FALSE(port.Open());
}

TYPED_TEST_P(SerialPortContract, EveryReceivedByteIsHandedOnOnceInOrder) {
    if (!TypeParam::kDelivers) GTEST_SKIP() << "the test hands received bytes to the handler itself";
    this->OpenWorkingLine();
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
    this->rig_.FromFarEnd(Bytes(all.begin(), all.begin() + 3));
    this->rig_.FromFarEnd(Bytes(all.begin() + 3, all.end()));
    EXPECT_EQ(this->rig_.Handed(all.size() + 1), all);
}

TYPED_TEST_P(SerialPortContract, DeviceThatGoesAwayIsReportedOnce) {
    if (!TypeParam::kDelivers) GTEST_SKIP() << "the test reports a lost device to the handler itself";
    if constexpr (requires { TypeParam::kCannotHangUp; }) GTEST_SKIP() << TypeParam::kCannotHangUp;
    this->OpenWorkingLine();
    this->rig_.HangUp();
    EXPECT_EQ(this->rig_.Lost(), 1);
    this->port().Send(Bytes{0x01});  // on a gone device: nothing harmful
    this->port().Close();
    EXPECT_EQ(this->rig_.Lost(), 1);
}

REGISTER_TYPED_TEST_SUITE_P(SerialPortContract, SendPutsAllBytesOnTheLineInOrder,
                            SendTextPutsItsGbkBytesWithNothingAppended, ClosedPortSendsNothing,
                            FailedOpenSaysWhyAndLeavesThePortClosed, PortNumberTakesEffectAtTheNextOpen,
                            EveryReceivedByteIsHandedOnOnceInOrder, DeviceThatGoesAwayIsReportedOnce);
