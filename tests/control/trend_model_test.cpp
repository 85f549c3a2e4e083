/*
 * Checks a model that turns decoded replies and line frames into trend samples and a traffic list,
 * each stamped in local time. The model is built with a function that gives the UTC offset for a
 * whole second, so the tests can pass a fixed zero offset or one that jumps at kSpring. The tests
 * cover samples and frames on both sides of that jump, which second the offset is asked for, the
 * rows a first reply adds to the register list, span choice and pausing.
 */
#include "control/trend_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/decoded_replies.h"
#include "tests/support/frames.h"
#include "tests/support/language_scope.h"

namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

// A zone one hour ahead of UTC that moves to two hours ahead at kSpring,
// as the platform's own rules would say for each instant.
constexpr std::int64_t kSpring = 1'774'746'000;  // a Sunday, 01:00 UTC
// The instant kSpring itself already gets 7200, so a sample at kSpring - 0.5 shifts by an hour and
// one at kSpring + 0.5 shifts by two.
int SummerTimeAt(std::int64_t utcSeconds) { return utcSeconds < kSpring ? 3600 : 7200; }

TEST(TrendModel, KeepsEachSampleAndFrameInTheLocalTimeOfItsOwnInstant) {
    TrendModel model(SummerTimeAt);
    const DecodedReply reply = DecodeWithBuiltInMap(PackInUse());
    AddTrendReply(model, kSpring - 0.5, reply);
    AddTrendReply(model, kSpring + 0.5, reply);
    // Frame times are in milliseconds: kSpring * 1000 - 1 lies in the second before kSpring and
    // takes 3600, while kSpring * 1000 takes 7200, which gives the two clock texts checked below.
    AddSentFrame(model, kSpring * 1000 - 1, kReadRequestAddress1);
    AddReceivedFrame(model, kSpring * 1000, kIllegalAddressException, ReplyVerdict::Exception);

    // 01:59:59.5 then 03:00:00.5 local: the clock's jump shows, as on the wall and in a recording.
    EXPECT_THAT(model.data.series[0x03].samples,
                ElementsAre(FieldsAre(kSpring - 0.5 + 3600, 51.23), FieldsAre(kSpring + 0.5 + 7200, 51.23)));
    ASSERT_EQ(model.traffic.size(), 2u);
    EXPECT_EQ(TimeText(model.traffic[0].milliseconds), "01:59:59.999");
    EXPECT_EQ(TimeText(model.traffic[1].milliseconds), "03:00:00.000");
}

TEST(TrendModel, AsksTheOffsetOfTheSecondAnInstantFallsIn) {
    std::vector<std::int64_t> asked;
    const UtcOffsetAt offset = [&asked](std::int64_t seconds) {
        asked.push_back(seconds);
        return 0;
    };
    // The offset is asked for the floor of the instant, not its truncation: 10.75 asks 10 and
    // -0.25 asks -1, and 10750 ms and -250 ms ask the same seconds.
    LocalSeconds(offset, 10.75);
    LocalSeconds(offset, -0.25);
    LocalMilliseconds(offset, 10'750);
    LocalMilliseconds(offset, -250);
    EXPECT_THAT(asked, ElementsAre(10, -1, 10, -1));
}

TEST(TrendModel, ListsEachRegisterOnceFromItsFirstNumberInAddressOrder) {
    TrendModel model([](std::int64_t) { return 0; });
    Registers registers = PackInUse();
    // The first reply returns one NewTick for each register seen for the first time; row counts
    // from 0, addresses rise strictly, and ticked mirrors view.ticked.
    const std::vector<NewTick> first = AddTrendReply(model, 100, DecodeWithBuiltInMap(registers));
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].row, static_cast<int>(i));
        EXPECT_EQ(first[i].ticked, model.view.ticked[static_cast<size_t>(first[i].address)]);
        if (i > 0) {
            EXPECT_LT(first[i - 1].address, first[i].address);
        }
    }
    const auto voltage = std::find_if(first.begin(), first.end(), [](const NewTick& t) { return t.address == 3; });
    ASSERT_NE(voltage, first.end());
    // The text is the register's name followed by its unit in parentheses.
    EXPECT_EQ(voltage->text, "0003H 当前电压值 (V)");
    EXPECT_TRUE(voltage->ticked);
    // The same registers a second time add no rows, because each register is listed only once.
    EXPECT_THAT(AddTrendReply(model, 101, DecodeWithBuiltInMap(registers)), IsEmpty());
}

TEST(TrendModel, ChoosesOnlyOfferedSpansAndPausesWithTheButtonsCaption) {
    TrendModel model([](std::int64_t) { return 0; });
    for (int index = 0; index < static_cast<int>(kTimeSpans.size()); ++index) {
        EXPECT_TRUE(ChooseSpan(model, index));
        EXPECT_EQ(SpanIndex(model.view), index);
    }
    // Both -1 and kTimeSpans.size() are refused and leave the span at the last one accepted,
    // kTimeSpans.back().
    for (int outside : {-1, static_cast<int>(kTimeSpans.size())}) {
        EXPECT_FALSE(ChooseSpan(model, outside));
        EXPECT_EQ(model.view.span, kTimeSpans.back());
    }

    AddTrendReply(model, 100, DecodeWithBuiltInMap(PackInUse()));
    // SetPaused returns the caption for the button to show next; while paused, pausedAt holds 100,
    // the time of the last reply before the pause, even after a reply at 200.
    EXPECT_EQ(SetPaused(model, true), Message::ResumeButton);
    AddTrendReply(model, 200, DecodeWithBuiltInMap(PackInUse()));
    EXPECT_EQ(model.view.pausedAt, 100);
    EXPECT_EQ(SetPaused(model, false), Message::PauseButton);
    EXPECT_FALSE(model.view.pausedAt);
}

}  // namespace
