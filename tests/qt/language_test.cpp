// The program speaks the language of the system it starts on: the lamp's and
// the COM box's tooltips under a Chinese and an English locale.
#include <QComboBox>
#include <QFile>
#include <gtest/gtest.h>

#include "app/qt/text.h"
#include "interfaces/control_names.h"
#include "tests/qt/program_fixture.h"
#include "tests/qt/pty_pair.h"
#include "tests/support/language_scope.h"

namespace {

// Fragments expected in each language: the start of the lamp's tooltip before connecting, a part
// of it after connecting, and the words between "COM1" and the device path in the COM box's
// tooltip.
struct Locale {
    const char* lang;
    const char* notConnected;
    const char* ready;  // after the port and the rate
    const char* portOpens;
};

class LanguageTest : public ProgramTest, public testing::WithParamInterface<Locale> {
protected:
    // LC_ALL and LC_MESSAGES outrank LANG in locale lookup, so they are cleared along with
    // QAVN_LANG and only LANG is left to decide. The settings file then maps COM1 to the
    // pseudo-terminal, so that Start sees it.
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "QAVN_LANG"}) qunsetenv(name);
        qputenv("LANG", GetParam().lang);
        UseSystemLanguage();
        QFile file(configDirectory_.filePath("QAVN_30517.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Ports]\nCOM1=" + QByteArray::fromStdString(meter_.SlavePath()) + "\n");
    }
    void TearDown() override {
        // qgetenv gives a null array for an unset variable, which tells "unset" apart from "set to
        // empty" when LANG is put back.
        if (saved_.isNull())
            qunsetenv("LANG");
        else
            qputenv("LANG", saved_);
    }

    std::string ToolTip(std::string_view control) { return ToUtf8(window().Control<QWidget>(control).toolTip()); }

    // Members are built before SetUp, so restored_ and saved_ hold the language and LANG from
    // before the test changes them.
    LanguageScope restored_{CurrentLanguage()};
    QByteArray saved_ = qgetenv("LANG");
    PtyPair meter_;
};

TEST_P(LanguageTest, TheTooltipsSpeakTheLocalesLanguageWithTheSameFacts) {
    const Locale& locale = GetParam();
    Start();
    EXPECT_EQ(ToolTip(control::kLamp).substr(0, std::string(locale.notConnected).size()), locale.notConnected);
    // The sentence ends with the ideographic full stop under Chinese and with a period under
    // English.
    EXPECT_EQ(ToolTip(control::kPortNumber), std::string("COM1") + locale.portOpens + meter_.SlavePath() +
                                                 (std::string(locale.lang).starts_with("zh") ? "。" : "."));

    Click(control::kConnectButton);
    // The lamp must be green before its tooltip is read, and the assert stops the test there if it
    // is not.
    ASSERT_EQ(window().Colour(control::kLamp), LampGreen) << ToolTip(control::kLamp);
    const std::string lamp = ToolTip(control::kLamp);
    EXPECT_NE(lamp.find("COM1 (" + meter_.SlavePath() + ")"), std::string::npos) << lamp;
    EXPECT_NE(lamp.find(locale.ready), std::string::npos) << lamp;
    // The window's own captions are the same in every language.
    EXPECT_EQ(ToUtf8(window().Control<QWidget>(control::kConnectButton).property("text").toString()), "断开");
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageTest,
                         testing::Values(Locale{"zh_CN.UTF-8", "未联机。", "，9600 bit/s，就绪。", " 打开的是 "},
                                         Locale{"en_US.UTF-8", "Not connected.", " at 9600 bit/s; ready.", " opens "}),
                         [](const auto& info) { return std::string(info.param.lang).substr(0, 2); });

}  // namespace
