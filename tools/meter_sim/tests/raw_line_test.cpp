// The meter as seen from the raw byte side of the line: faults, text
// commands and requests it must not answer.

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

#include "raw_line.h"
#include "sim_fixture.h"

namespace {

// The opening of a full read reply: slave 1, function 3, and a byte count of 100 for 50 registers.
// Adding the 2 CRC bytes gives the 105-byte reply the tests expect.
const Bytes kHeader = {0x01, 0x03, 100};

bool starts_with(const Bytes& bytes, const Bytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// One fault option: option is split into command-line words, and traced is the third word the
// trace must show on the faulty reply's "reply" line.
struct FaultCase {
    const char* name;
    const char* option;
    const char* traced;
    // Checks the faulty second reply against the clean first one (with
    // --freeze both carry the same registers).
    std::function<void(const Bytes& faulty, const Bytes& clean)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.option; }

class MeterSimFault : public RawFixture, public testing::WithParamInterface<FaultCase> {};

// With a period of 2 the first reply must be clean, the second faulty and the third identical to
// the first. This shows the fault hits only every second reply and leaves the meter answering
// afterwards.
TEST_P(MeterSimFault, HitsEveryNthReplyOnly) {
    const FaultCase& c = GetParam();
    std::vector<std::string> options = {"--freeze"};
    for (const std::string& word : split_words(c.option)) options.push_back(word);
    start_sim(options);
    open_line();

    // --freeze keeps the registers fixed, so every clean reply is byte for byte the same and can
    // be compared directly.
    std::optional<Bytes> clean = send_and_collect(fd, read_all_request(1));
    ASSERT_TRUE(clean);
    ASSERT_EQ(clean->size(), 105u);
    ASSERT_TRUE(starts_with(*clean, kHeader));
    ASSERT_TRUE(crc_ok(*clean));

    std::optional<Bytes> faulty = send_and_collect(fd, read_all_request(1));
    ASSERT_TRUE(faulty) << "the meter stopped answering after the fault";
    c.check(*faulty, *clean);

    std::optional<Bytes> third = send_and_collect(fd, read_all_request(1));
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, *clean) << "every second reply only";

    // Keeps only the "reply" lines of the trace and takes their third word, the outcome of each
    // answered read.
    std::vector<std::string> replies;
    for (const std::string& line : trace_lines()) {
        if (line.rfind("reply ", 0) == 0) replies.push_back(split_words(line).at(2));
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"ok", c.traced, "ok"}));
}

const FaultCase kFaultCases[] = {
    {"BadCrc", "--bad-crc 2", "bad-crc",
     [](const Bytes& faulty, const Bytes& clean) {
         ASSERT_EQ(faulty.size(), 105u);
         EXPECT_FALSE(crc_ok(faulty));
         // Compares everything before the two CRC bytes; only the checksum may differ.
         EXPECT_TRUE(std::equal(clean.begin(), clean.end() - 2, faulty.begin())) << "only the checksum is damaged";
     }},
    {"Exception", "--exception 2", "exception",
     [](const Bytes& faulty, const Bytes&) {
         // An exception reply is 5 bytes: address, function 3 with its high bit set (0x83), an
         // exception code and two CRC bytes, and its CRC stays valid.
         ASSERT_EQ(faulty.size(), 5u);
         EXPECT_EQ(faulty[0], 0x01);
         EXPECT_EQ(faulty[1], 0x83);
         EXPECT_TRUE(crc_ok(faulty));
     }},
    {"Short", "--short 2", "short",
     [](const Bytes& faulty, const Bytes& clean) {
         ASSERT_GT(faulty.size(), 0u);
         ASSERT_LT(faulty.size(), 105u);
         // The cut reply must be a proper prefix of the clean one, between 1 and 104 bytes long.
         EXPECT_TRUE(starts_with(clean, faulty)) << "a cut reply is the front of a whole one";
     }},
    {"Silent", "--silent 2", "silent", [](const Bytes& faulty, const Bytes&) { EXPECT_TRUE(faulty.empty()); }},
    {"Extra", "--extra 2", "extra",
     [](const Bytes& faulty, const Bytes& clean) {
         ASSERT_GT(faulty.size(), 105u);
         EXPECT_TRUE(starts_with(faulty, clean)) << "the whole reply comes first";
     }},
    {"Gaps", "--gaps 2", "gaps", [](const Bytes& faulty, const Bytes& clean) { EXPECT_EQ(faulty, clean); }},
    {"Stall", "--stall 2 --stall-ms 20", "stall",
     [](const Bytes& faulty, const Bytes& clean) { EXPECT_EQ(faulty, clean); }},
    {"Foreign", "--foreign 2", "foreign",
     [](const Bytes& faulty, const Bytes& clean) {
         ASSERT_EQ(faulty.size(), 105u);
         EXPECT_EQ(faulty[0], 0x02) << "from the next slave address";
         EXPECT_TRUE(crc_ok(faulty));
         // Skips the address byte and the CRC, since changing the address means recomputing the
         // checksum, and requires the register data in between to match.
         EXPECT_TRUE(std::equal(clean.begin() + 1, clean.end() - 2, faulty.begin() + 1)) << "the true registers";
     }},
    {"Unsolicited", "--unsolicited 2", "unsolicited",
     [](const Bytes& faulty, const Bytes& clean) {
         // 210 bytes is the 105-byte reply sent twice back to back.
         ASSERT_EQ(faulty.size(), 210u);
         EXPECT_EQ(Bytes(faulty.begin(), faulty.begin() + 105), clean);
         EXPECT_EQ(Bytes(faulty.begin() + 105, faulty.end()), clean) << "the same reply again";
     }},
    {"ForeignSentTwice", "--foreign 2 --unsolicited 2", "foreign+unsolicited",
     [](const Bytes& faulty, const Bytes&) {
         // With both faults on the same reply, each of the two copies carries the foreign address
         // 0x02.
         ASSERT_EQ(faulty.size(), 210u);
         EXPECT_EQ(faulty[0], 0x02);
         EXPECT_EQ(faulty[105], 0x02);
         EXPECT_TRUE(crc_ok(Bytes(faulty.begin() + 105, faulty.end())));
     }},
    {"ExceptionWithBadCrc", "--exception 2 --bad-crc 2", "exception+bad-crc",
     [](const Bytes& faulty, const Bytes&) {
         ASSERT_EQ(faulty.size(), 5u);
         EXPECT_EQ(faulty[1], 0x83);
         // The bad CRC is applied to the exception frame as well, so the 5-byte exception fails
         // its check.
         EXPECT_FALSE(crc_ok(faulty));
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, MeterSimFault, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

using MeterSimRaw = RawFixture;

TEST_F(MeterSimRaw, AStalledReplyStopsAfterItsFirstHalfAndGoesOnLater) {
    // --stall 1 hits the first reply; a 1000 ms pause leaves room to see that the line goes quiet
    // in the middle of the reply.
    start_sim({"--freeze", "--stall", "1", "--stall-ms", "1000"});
    open_line();
    send_bytes(fd, read_all_request(1));
    // 52 bytes before the pause and 53 after make up the 105-byte reply.
    const std::optional<Bytes> first = read_bytes(fd, 52);
    ASSERT_TRUE(first);
    // A second's pause: nothing more is there so soon after the first half.
    EXPECT_TRUE(read_waiting(fd).empty());
    // read_bytes waits up to its 3 s default, long enough to cover the 1 s pause.
    const std::optional<Bytes> rest = read_bytes(fd, 53);
    ASSERT_TRUE(rest) << "the rest never came";
    Bytes whole = *first;
    whole.insert(whole.end(), rest->begin(), rest->end());
    EXPECT_TRUE(starts_with(whole, kHeader));
    EXPECT_TRUE(crc_ok(whole));
}

TEST_F(MeterSimRaw, SilentStretchLeavesOnlyItsRequestsUnanswered) {
    // Counting from 1, requests 2, 3 and 4 fall in the silent stretch, and requests 5 and 6 are
    // answered again.
    start_sim({"--freeze", "--silent-from", "2", "--silent-count", "3"});
    open_line();
    std::vector<size_t> sizes;
    for (int i = 0; i < 6; ++i) {
        // Each read is followed by a marker, so an empty result is a silent request while the
        // meter as a whole keeps answering.
        std::optional<Bytes> reply = send_and_collect(fd, read_all_request(1));
        ASSERT_TRUE(reply) << "the meter stopped answering at request " << i + 1;
        sizes.push_back(reply->size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{105, 0, 0, 0, 105, 105}));

    std::vector<std::string> replies;
    for (const std::string& line : trace_lines()) {
        if (line.rfind("reply ", 0) == 0) replies.push_back(split_words(line).at(2));
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"ok", "silent", "silent", "silent", "ok", "ok"}));
}

// A text command sent on the line: logged is what stderr must show, and traced is what must follow
// "text " on the first trace line.
struct TextCase {
    const char* name;
    std::string sent;
    const char* logged;
    const char* traced;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.sent; }

class MeterSimText : public RawFixture, public testing::WithParamInterface<TextCase> {};

TEST_P(MeterSimText, IsLoggedAndNotAnswered) {
    const TextCase& c = GetParam();
    start_sim({"--freeze"});
    open_line();

    send_bytes(fd, Bytes(c.sent.begin(), c.sent.end()));
    // The password runs to the end of its burst: let it end before more comes.
    ASSERT_TRUE(wait_for_log(sim, c.logged, 3000));
    std::optional<Bytes> answer = send_and_collect(fd, {});
    ASSERT_TRUE(answer);
    // An empty result means nothing came back before the marker's echo: the text got no reply.
    EXPECT_TRUE(answer->empty());

    // A normal read afterwards shows the text left the meter ready to serve requests.
    std::optional<Bytes> reply = send_and_collect(fd, read_all_request(1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 105u);

    EXPECT_EQ(trace_lines().at(0), std::string("text ") + c.traced);
    // Stopping the meter first means all of its stderr has been collected before the password is
    // searched for.
    ASSERT_EQ(stop_sim(sim, SIGTERM, 3000), 0);  // collects all it logged
    EXPECT_EQ(sim.err_text.find("secret"), std::string::npos) << "the password must not be logged";
    // The password may not show up in the trace either; the trace keeps only "pwd".
    for (const std::string& line : trace_lines()) EXPECT_EQ(line.find("secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Commands, MeterSimText,
                         testing::Values(TextCase{"ModeSwitch", "RQMB", "RQMB", "RQMB"},
                                         TextCase{"Password", "pwd=secret", "pwd=****", "pwd"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mode-switch text and a read request arrive in a single write, and the meter must still
// answer the read and log the text.
TEST_F(MeterSimRaw, ModeSwitchAndReadInOneBurstGetOneReply) {
    start_sim({"--freeze"});
    open_line();
    Bytes both = {'R', 'Q', 'M', 'B'};
    Bytes read = read_all_request(1);
    both.insert(both.end(), read.begin(), read.end());

    std::optional<Bytes> reply = send_and_collect(fd, both);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 105u);
    EXPECT_TRUE(crc_ok(*reply));
    EXPECT_EQ(trace_lines().at(0), "text RQMB");
}

struct DamagedCase {
    const char* name;
    Bytes request;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class MeterSimDamaged : public RawFixture, public testing::WithParamInterface<DamagedCase> {};

TEST_P(MeterSimDamaged, GetsNoAnswerAndTheNextRequestDoes) {
    start_sim({"--freeze"});
    open_line();
    send_bytes(fd, GetParam().request);
    // Waits until the meter reports it ignored the request, so the marker cannot be taken as part
    // of the damaged bytes.
    ASSERT_TRUE(wait_for_log(sim, "ignored", 3000));

    std::optional<Bytes> answer = send_and_collect(fd, {});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->empty());

    std::optional<Bytes> reply = send_and_collect(fd, read_all_request(1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 105u);
    EXPECT_TRUE(crc_ok(*reply));
}

// Three damaged requests: a CRC with one bit flipped, the first 5 of the 8 request bytes, and a
// read addressed to slave 2, which this meter does not answer.
INSTANTIATE_TEST_SUITE_P(Requests, MeterSimDamaged,
                         testing::Values(DamagedCase{"BadChecksum", with_bad_crc(read_all_request(1))},
                                         DamagedCase{"CutShort", cut(read_all_request(1), 5)},
                                         DamagedCase{"OtherSlave", read_all_request(2)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
