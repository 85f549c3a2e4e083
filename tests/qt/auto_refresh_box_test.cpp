// The auto-refresh box and the refresh agree however the box is toggled.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/qt/program_fixture.h"

namespace {

class AutoRefreshBoxTest : public ProgramTest {
protected:
    void SetUp() override { Start(); }

    QCheckBox& Box() { return window().Control<QCheckBox>(control::kAutoRefreshBox); }
    bool Refreshing() { return window().Control<QTimer>(control::kAutoRefreshTimer).isActive(); }
};

void ClickTheBox(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QTest::mouseClick(&box, Qt::LeftButton, {}, indicator.center());
}

void PressSpace(QCheckBox& box) {
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
}

// As a screen reader or UI automation does.
void ToggleAccessibly(QCheckBox& box) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

TEST_F(AutoRefreshBoxTest, EveryWayOfTogglingStartsAndStopsTheRefresh) {
    const struct {
        const char* way;
        std::function<void(QCheckBox&)> toggle;
    } ways[] = {{"mouse", ClickTheBox}, {"Space", PressSpace}, {"accessibility", ToggleAccessibly}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        for (const bool on : {true, false}) {
            w.toggle(Box());
            EXPECT_EQ(Box().isChecked(), on);
            EXPECT_EQ(Refreshing(), on);
        }
    }
}

// The logic ticks or clears the box itself (a lost device clears it); that
// is no user's toggle and must not run the toggle's handler.
TEST_F(AutoRefreshBoxTest, TheLogicSettingTheBoxRunsNoHandler) {
    window().SetChecked(control::kAutoRefreshBox, true);
    EXPECT_TRUE(Box().isChecked());
    EXPECT_FALSE(Refreshing());

    window().SetTimerPeriod(control::kAutoRefreshTimer, 3000);
    window().SetChecked(control::kAutoRefreshBox, false);
    EXPECT_FALSE(Box().isChecked());
    EXPECT_TRUE(Refreshing());
}

}  // namespace
