// Starting and stopping the meter process.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "raw_line.h"
#include "sim_fixture.h"

namespace {

// lstat, not stat, so a dangling link whose pty is gone still counts as present.
bool link_exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

class MeterSimStop : public SimFixture, public testing::WithParamInterface<int> {};

TEST_P(MeterSimStop, ExitsCleanlyAndRemovesItsLink) {
    start_sim({});
    ASSERT_TRUE(link_exists(link));
    ModbusPtr master = connect_master(1);
    ASSERT_TRUE(master);  // the link leads to a working line

    // The test passes only if the meter handles the signal and exits with code 0, rather than
    // being killed by it.
    int status = stop_sim(sim, GetParam(), 3000);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(link_exists(link));
}

INSTANTIATE_TEST_SUITE_P(Signals, MeterSimStop, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "Term" : "Int"); });

using MeterSimStart = SimFixture;

TEST_F(MeterSimStart, TakesThePlaceOfALeftoverLink) {
    // A dangling link, as left by a meter that died without cleanup. The meter must replace it
    // with a link to its new line.
    ASSERT_EQ(symlink("/dev/pts/no-such-pty", link.c_str()), 0);
    start_sim({});
    ModbusPtr master = connect_master(1);
    EXPECT_TRUE(master);
}

TEST_F(MeterSimStart, ServesASerialDeviceGivenByName) {
    // A pseudo-terminal stands in for the adapter: the meter opens its
    // slave side by name, the test speaks on the master side.
    int host = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(host, 0);
    ASSERT_EQ(grantpt(host), 0);
    ASSERT_EQ(unlockpt(host), 0);
    const std::string device = ptsname(host);

    sim = spawn_sim({"--device", device, "--baud", "115200", "--freeze"});
    ASSERT_TRUE(wait_for_ready_line(sim, 5000)) << sim.err_text;
    EXPECT_EQ(sim.out_text, "ready " + device + "\n");

    std::optional<Bytes> reply = send_and_collect(host, read_all_request(1));
    ASSERT_TRUE(reply);
    // 3 header bytes (slave, function, byte count), then 50 registers of two bytes, then 2 CRC
    // bytes: 3 + 100 + 2 = 105.
    ASSERT_EQ(reply->size(), 105u);
    EXPECT_TRUE(crc_ok(*reply));
    // Register 0x22 starts after the 3 header bytes, high byte first: 115200 / 100 = 1152.
    EXPECT_EQ(((*reply)[3 + 2 * 0x22] << 8) | (*reply)[4 + 2 * 0x22], 1152);  // 0022H: baud / 100

    EXPECT_EQ(stop_sim(sim, SIGTERM, 3000), 0);
    close(host);
}

TEST_F(MeterSimStart, RefusesToReplaceAFileAndSaysWhatToDo) {
    // A regular file sits where the link would go, which the meter must refuse to touch.
    std::ofstream(link) << "keep me";
    sim = spawn_sim({"--link", link});
    int status = wait_for_exit(sim, 3000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(sim.err_text.find("not a symbolic link"), std::string::npos) << sim.err_text;
    EXPECT_NE(sim.err_text.find("--link"), std::string::npos) << sim.err_text;

    std::string content;
    std::getline(std::ifstream(link), content);
    EXPECT_EQ(content, "keep me");
}

TEST_F(MeterSimStart, RejectsABadCommandLineWithoutStarting) {
    sim = spawn_sim({"--link", link, "--silent", "0"});
    int status = wait_for_exit(sim, 3000);
    ASSERT_TRUE(WIFEXITED(status));
    // A bad option ends with code 2 before anything is set up. So no ready line appears on stdout
    // and no link is made.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_TRUE(sim.out_text.empty());
    EXPECT_NE(sim.err_text.find("--silent"), std::string::npos) << sim.err_text;
    struct stat st {};
    EXPECT_NE(lstat(link.c_str(), &st), 0);
}

}  // namespace
