// What the publisher says about the broker's password file, its CA file and
// a refusal: what is wrong, in plain words, and what to do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/mqtt_problems.h"
#include "tests/support/language_scope.h"

namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPath = "/etc/qavn-meter/mqtt-password";

// A sentence that ends once, whatever the broker or the system said inside it.
void ExpectOneEnding(const std::string& text) {
    EXPECT_THAT(text, Not(HasSubstr("..")));
    EXPECT_THAT(text, Not(HasSubstr("。。")));
    EXPECT_TRUE(text.ends_with(".") || text.ends_with("。")) << text;
}

TEST(PasswordFile, EachFaultIsSaidAsWhatIsWrongAndWhatToDo) {
    struct Case {
        const char* what;
        FileText file;
        std::vector<std::string> words;  // in the English message; none for a login
        std::string user, password;
    };
    const std::vector<Case> cases{
        {"missing", {FileRead::Missing, {}, {}}, {"does not exist", "create it with USER:PASSWORD"}, "", ""},
        {"not readable", {FileRead::NotAllowed, {}, {}}, {"may not be read by the user", "chmod 640"}, "", ""},
        {"a folder", {FileRead::Folder, {}, {}}, {"is a folder", "--mqtt-password-file"}, "", ""},
        {"a read that failed",
         {FileRead::Failed, {}, "Input/output error"},
         {"cannot be read (Input/output error)"},
         "",
         ""},
        {"empty", {FileRead::Read, "", {}}, {"is empty", "write USER:PASSWORD on its first line"}, "", ""},
        {"an empty first line",
         {FileRead::Read, "\nmeter:secret\n", {}},
         {"is not USER:PASSWORD", "meter:secret"},
         "",
         ""},
        {"no colon", {FileRead::Read, "meter secret\n", {}}, {"is not USER:PASSWORD"}, "", ""},
        {"a login, CRLF, more lines",
         {FileRead::Read, "meter:pass word:1\r\nother:x\n", {}},
         {},
         "meter",
         "pass word:1"},
        {"a login without a line end", {FileRead::Read, "meter:x", {}}, {}, "meter", "x"},
        {"an empty password", {FileRead::Read, "meter:\n", {}}, {}, "meter", ""},
    };
    const LanguageScope english(Language::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        const std::optional<BrokerLogin> login = LoginOfPasswordFile(kPath, c.file, problem);
        if (c.words.empty()) {
            ASSERT_TRUE(login.has_value()) << problem;
            EXPECT_EQ(login->user, c.user);
            EXPECT_EQ(login->password, c.password);
            continue;
        }
        EXPECT_FALSE(login.has_value());
        EXPECT_THAT(problem, HasSubstr(kPath));
        for (const std::string& w : c.words) EXPECT_THAT(problem, HasSubstr(w));
        // What an empty file was once called.
        EXPECT_THAT(problem, Not(HasSubstr("No such file")));
        ExpectOneEnding(problem);
    }
}

TEST(CaFile, EachFaultIsSaidAsWhatIsWrongAndWhatToDo) {
    struct Case {
        const char* what;
        FileText file;
        std::vector<std::string> words;  // none: the file can serve
    };
    const std::string certificate =
        "Our own CA\n-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n";
    const std::vector<Case> cases{
        {"missing", {FileRead::Missing, {}, {}}, {"does not exist", "PEM file of the CA certificate"}},
        {"not readable", {FileRead::NotAllowed, {}, {}}, {"may not be read", "chmod 644"}},
        {"a folder", {FileRead::Folder, {}, {}}, {"is a folder"}},
        {"a read that failed", {FileRead::Failed, {}, "Input/output error"}, {"cannot be read (Input/output error)"}},
        {"empty", {FileRead::Read, "", {}}, {"holds no certificate in PEM form"}},
        {"a key",
         {FileRead::Read, "-----BEGIN PRIVATE KEY-----\nMIGHAgEA\n-----END PRIVATE KEY-----\n", {}},
         {"holds no certificate in PEM form", "not a key"}},
        {"DER", {FileRead::Read, std::string("\x30\x82\x01\xb3\x30\x82", 6), {}}, {"openssl x509 -inform der"}},
        {"a certificate after a comment", {FileRead::Read, certificate, {}}, {}},
    };
    const LanguageScope english(Language::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string problem = CaFileProblem(kPath, c.file);
        if (c.words.empty()) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_THAT(problem, HasSubstr(kPath));
        for (const std::string& w : c.words) EXPECT_THAT(problem, HasSubstr(w));
        // What a missing file was once called.
        EXPECT_THAT(problem, Not(HasSubstr("not signed by the CA")));
        ExpectOneEnding(problem);
    }
}

TEST(BrokerRefusal, EachAnswerCodeIsSaidInOurOwnWordsOnce) {
    struct Case {
        int code;
        const char* words;
    };
    const std::vector<Case> cases{
        {1, "does not take MQTT 3.1.1"}, {2, "answer code 2"},     {3, "unavailable just now"},
        {4, "refused the login"},        {5, "refused the login"}, {6, "answer code 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        {
            const LanguageScope english(Language::English);
            const std::string text = RefusalText(c.code, "broker.lan", 8883);
            EXPECT_THAT(text, AllOf(HasSubstr("broker.lan:8883"), HasSubstr(c.words)));
            ExpectOneEnding(text);
        }
        const LanguageScope chinese(Language::Chinese);
        const std::string text = RefusalText(c.code, "broker.lan", 8883);
        EXPECT_THAT(text, AllOf(HasSubstr("broker.lan:8883"), EndsWith("。")));
        ExpectOneEnding(text);
    }
}

TEST(LibraryReason, ASentenceBecomesAReasonInsideOursWithoutItsFullStop) {
    struct Case {
        const char *sentence, *reason;
    };
    for (const Case& c : std::vector<Case>{
             {"The connection was lost.", "the connection was lost"},
             {"Connection refused", "connection refused"},
             {"TLS error.", "TLS error"},
             {"Out of memory.. ", "out of memory"},
             {"", ""},
         }) {
        EXPECT_EQ(ReasonText(c.sentence), c.reason) << c.sentence;
    }
}

}  // namespace
