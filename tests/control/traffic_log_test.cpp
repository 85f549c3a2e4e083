/*
 * Checks the traffic log that records each sent and received frame. AddSent and AddReceived append
 * entries stamped in milliseconds, and MarkUnanswered relabels the last request when no reply
 * came. The text functions render verdicts, cells and whole logs for the clipboard and for a file.
 * The log keeps at most kTrafficLimit entries, dropping the oldest first. A LanguageScope holds
 * Chinese for each test so that the expected texts match.
 */
#include "control/traffic_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/language_scope.h"
#include "tests/support/replies.h"

namespace {

const std::string kPassword = "pwd=3851";

// The verdicts as a Chinese user reads them.
class TrafficLogTest : public testing::Test {
    LanguageScope chinese_{Language::Chinese};
};

// Flipping the lowest bit of the last byte breaks the frame's checksum without changing its
// length.
Bytes Damaged(Bytes frame) {
    frame.back() ^= 0x01;
    return frame;
}

TEST_F(TrafficLogTest, SaysWhatEachFrameWas) {
    const std::string modeSwitch = "RQMB";
    const Bytes modeSwitchBytes(modeSwitch.begin(), modeSwitch.end());
    const Bytes reply = ReadReply(PackInUse());
    // Received frames carry the verdict they are given, while sent frames are judged by their
    // bytes, so a request whose checksum fails reads as a text command.
    const struct {
        const char* what;
        TrafficDirection direction;
        Bytes bytes;
        ReplyVerdict verdict;  // of received frames
        const char* text;
    } cases[] = {
        {"read request", TrafficDirection::Sent, kReadRequestAddress1, {}, "请求"},
        {"mode switch", TrafficDirection::Sent, modeSwitchBytes, {}, "文本命令"},
        {"request with a broken checksum", TrafficDirection::Sent, Damaged(kReadRequestAddress1), {}, "文本命令"},
        {"good reply", TrafficDirection::Received, reply, ReplyVerdict::Good, "正常应答"},
        {"damaged reply", TrafficDirection::Received, Damaged(reply), ReplyVerdict::Damaged, "校验错误"},
        {"foreign reply", TrafficDirection::Received, ReadReply(PackInUse(), 2), ReplyVerdict::ForeignAddress,
         "地址不符"},
        {"wrong function", TrafficDirection::Received, reply, ReplyVerdict::WrongFunction, "功能码或长度不符"},
        {"exception", TrafficDirection::Received, kIllegalAddressException, ReplyVerdict::Exception,
         "异常应答（代码 02：非法数据地址）"},
    };
    // Each case uses a fresh log, so size 1 confirms one entry per call; the good and
    // wrong-function cases share bytes, so their texts follow the verdict passed in.
    for (const auto& c : cases) {
        TrafficLog log;
        if (c.direction == TrafficDirection::Sent) {
            AddSent(log, 1250, c.bytes);
        } else {
            AddReceived(log, 1250, c.bytes, c.verdict);
        }
        ASSERT_EQ(log.size(), 1u) << c.what;
        EXPECT_EQ(log.back().direction, c.direction) << c.what;
        EXPECT_EQ(log.back().bytes, c.bytes) << c.what;
        EXPECT_EQ(VerdictText(log.back()), c.text) << c.what;
    }
}

TEST_F(TrafficLogTest, KeepsThePasswordCommandAsAFixedRowOfStars) {
    // Every input, empty and all-stars included, ends up as the same bytes column, so the kept
    // entry shows neither the password nor its length.
    for (const std::string sent : {"pwd=", "pwd=3851", "pwd=1", "pwd=12345678901234", "pwd=****"}) {
        TrafficLog log;
        AddSent(log, 0, Bytes(sent.begin(), sent.end()));
        EXPECT_EQ(CellText(log.back(), TrafficColumn::Bytes), "70 77 64 3D 2A 2A 2A 2A 2A 2A") << sent;
        EXPECT_EQ(VerdictText(log.back()), "文本命令") << sent;
    }
    TrafficLog log;
    AddSent(log, 0, kReadRequestAddress1);  // a request is kept as sent
    EXPECT_EQ(log.back().bytes, kReadRequestAddress1);
}

TEST_F(TrafficLogTest, ColoursTheVerdictOfTroubleOnly) {
    TrafficLog log;
    AddSent(log, 0, kReadRequestAddress1);
    AddReceived(log, 1, ReadReply(PackInUse()), ReplyVerdict::Good);
    AddSent(log, 2, kReadRequestAddress1);
    // This marks the second request as unanswered, so trouble is expected only in the verdict
    // cells of row 2, the timeout, and row 3, the exception.
    MarkUnanswered(log);
    AddReceived(log, 3, kIllegalAddressException, ReplyVerdict::Exception);
    const bool trouble[] = {false, false, true, true};
    for (size_t row = 0; row < log.size(); ++row) {
        for (const TrafficHeading& heading : kTrafficHeadings) {
            EXPECT_EQ(IsTroubleCell(log[row], heading.column), trouble[row] && heading.column == TrafficColumn::Verdict)
                << row;
        }
    }
}

TEST_F(TrafficLogTest, MarksOnlyAnUnansweredRequest) {
    TrafficLog log;
    AddSent(log, 0, kReadRequestAddress1);
    MarkUnanswered(log);
    EXPECT_EQ(VerdictText(log.back()), "无应答（超时）");

    AddSent(log, 1000, kReadRequestAddress1);
    AddReceived(log, 1100, Damaged(ReadReply(PackInUse())), ReplyVerdict::Damaged);
    MarkUnanswered(log);  // the reply came, damaged
    EXPECT_EQ(VerdictText(log[1]), "请求");
    EXPECT_EQ(VerdictText(log[2]), "校验错误");

    AddSent(log, 2000, Bytes(kPassword.begin(), kPassword.end()));
    MarkUnanswered(log);  // text commands have no reply to wait for
    EXPECT_EQ(VerdictText(log.back()), "文本命令");
}

TEST_F(TrafficLogTest, KeepsTheLast500Frames) {
    TrafficLog log;
    // For the first 500 additions nothing is dropped; the 501st pushes out the entry stamped 0, so
    // the front becomes 1, and the next addition leaves 2.
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(AddingDropsOldest(log));
        AddSent(log, i, kReadRequestAddress1);
    }
    EXPECT_TRUE(AddingDropsOldest(log));
    AddSent(log, 500, kReadRequestAddress1);
    ASSERT_EQ(log.size(), kTrafficLimit);
    EXPECT_EQ(log.front().milliseconds, 1);
    EXPECT_EQ(log.back().milliseconds, 500);
    AddReceived(log, 501, kIllegalAddressException, ReplyVerdict::Exception);
    EXPECT_EQ(log.size(), kTrafficLimit);
    EXPECT_EQ(log.front().milliseconds, 2);
}

// The clipboard gets the cells as the list shows them; the file a header row,
// the date of each frame, a BOM and CRLF.
TEST_F(TrafficLogTest, WritesALinePerFrameForCopyingAndSaving) {
    TrafficLog log;
    const std::int64_t december14 = 1'797'206'400'000;  // 2026-12-14 00:00 on the local clock
    // 14:05:09 plus 125 ms; the reply 210 ms later shows as .335.
    const std::int64_t t = december14 + ((14 * 60 + 5) * 60 + 9) * 1000LL + 125;
    AddSent(log, t, kReadRequestAddress1);
    AddReceived(log, t + 210, kIllegalAddressException, ReplyVerdict::Exception);
    // This frame is one day and 7 ms later: the clipboard text shows only 00:00:00.007, while the
    // file shows the next date.
    AddSent(log, december14 + 86'400'000 + 7, kReadRequestAddress1);
    MarkUnanswered(log);
    EXPECT_EQ(TrafficText(log),
              "14:05:09.125\t发送\t请求\t01 03 00 00 00 32 C4 1F\n"
              "14:05:09.335\t接收\t异常应答（代码 02：非法数据地址）\t01 83 02 C0 F1\n"
              "00:00:00.007\t发送\t无应答（超时）\t01 03 00 00 00 32 C4 1F\n");
    EXPECT_EQ(TrafficFileText(log),
              "\xEF\xBB\xBF"
              "时间\t方向\t判定\t字节（十六进制）\r\n"
              "2026-12-14 14:05:09.125\t发送\t请求\t01 03 00 00 00 32 C4 1F\r\n"
              "2026-12-14 14:05:09.335\t接收\t异常应答（代码 02：非法数据地址）\t01 83 02 C0 F1\r\n"
              "2026-12-15 00:00:00.007\t发送\t无应答（超时）\t01 03 00 00 00 32 C4 1F\r\n");
    // An empty log copies as nothing, but the file still gets its BOM and header row.
    EXPECT_EQ(TrafficText({}), "");
    EXPECT_EQ(TrafficFileText({}), "\xEF\xBB\xBF时间\t方向\t判定\t字节（十六进制）\r\n")
        << "the header even when empty";
}

TEST_F(TrafficLogTest, DatesTheTimeAcrossMonthsYearsAndLeapDays) {
    const struct {
        std::int64_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00.000"},
        {1'709'251'199'999, "2024-02-29 23:59:59.999"},
        {1'709'251'200'000, "2024-03-01 00:00:00.000"},
        {1'798'761'599'999, "2026-12-31 23:59:59.999"},
        {1'798'761'600'000, "2027-01-01 00:00:00.000"},
        {-1, "1969-12-31 23:59:59.999"},
    };
    // The cases straddle a leap day and a month and year boundary, and -1 ms checks that times
    // before the epoch fall into the previous day rather than being rounded toward zero.
    for (const auto& c : cases) EXPECT_EQ(DateTimeText(c.milliseconds), c.text) << c.milliseconds;
}

}  // namespace
