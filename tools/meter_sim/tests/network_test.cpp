// The meter on TCP: several slaves behind one port, RTU frames or Modbus
// TCP, and a connection that the meter drops.

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <modbus.h>

#include "rtu_frame.h"
#include "sim_process.h"

namespace {

using Regs = std::array<std::uint16_t, 50>;
using ModbusPtr = std::unique_ptr<modbus_t, void (*)(modbus_t*)>;

// Each test spawns its own meter on a free port. TearDown stops it and prints its stderr only when
// the test failed.
class MeterSimNetwork : public testing::Test {
protected:
    void TearDown() override {
        stop_sim(sim, SIGTERM, 3000);
        if (HasFailure()) std::fprintf(stderr, "meter_sim said:\n%s\n", sim.err_text.c_str());
    }

    // Starts the meter on a free loopback port; `scheme` is "tcp" or "modbus-tcp".
    void start(const std::string& scheme, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--" + scheme, "127.0.0.1:0", "--freeze"};
        args.insert(args.end(), options.begin(), options.end());
        sim = spawn_sim(args);
        ASSERT_TRUE(wait_for_ready_line(sim, 5000)) << sim.err_text;
        const std::string prefix = "ready " + scheme + "://127.0.0.1:";
        // rfind(prefix, 0) returns 0 only when the output starts with the prefix.
        ASSERT_EQ(sim.out_text.rfind(prefix, 0), 0u) << sim.out_text;
        // stoi stops at the first non-digit, so the trailing newline after the port is ignored.
        port = std::stoi(sim.out_text.substr(prefix.size()));
        ASSERT_GT(port, 0);
    }

    ModbusPtr tcp_master(int slave) {
        ModbusPtr ctx(modbus_new_tcp("127.0.0.1", port), modbus_free);
        modbus_set_slave(ctx.get(), slave);
        // A 0.3 s response timeout makes reads that get no reply fail quickly with ETIMEDOUT.
        modbus_set_response_timeout(ctx.get(), 0, 300000);
        // A failed connect leaves a null pointer, which the tests check before use.
        if (modbus_connect(ctx.get()) != 0) ctx.reset();
        return ctx;
    }

    SimProcess sim;
    int port = 0;
};

// This is true only when all 50 registers came back.
bool read_all(modbus_t* ctx, Regs& regs) { return modbus_read_registers(ctx, 0, 50, regs.data()) == 50; }

TEST_F(MeterSimNetwork, SlavesOnModbusTcpAnswerWithTheirOwnValuesAndTheSilentOneNever) {
    start("modbus-tcp", {"--slaves", "1,2,3", "--silent-slave", "2"});
    ModbusPtr master = tcp_master(1);
    ASSERT_TRUE(master) << modbus_strerror(errno);
    Regs first{}, third{}, silent{};
    ASSERT_TRUE(read_all(master.get(), first)) << modbus_strerror(errno);
    modbus_set_slave(master.get(), 2);
    // Slave 2 hears the request but never answers, so the read times out.
    EXPECT_FALSE(read_all(master.get(), silent));
    EXPECT_EQ(errno, ETIMEDOUT);
    modbus_set_slave(master.get(), 3);
    ASSERT_TRUE(read_all(master.get(), third)) << modbus_strerror(errno);

    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(third[0], 3);
    // Seeded apart: the measurements differ, not only the address.
    EXPECT_NE(std::vector<std::uint16_t>(first.begin() + 3, first.begin() + 9),
              std::vector<std::uint16_t>(third.begin() + 3, third.begin() + 9));
}

TEST_F(MeterSimNetwork, ModbusTcpChecksumFaultIsAnotherTransaction) {
    start("modbus-tcp", {"--bad-crc", "2"});
    ModbusPtr master = tcp_master(1);
    ASSERT_TRUE(master);
    Regs regs{};
    EXPECT_TRUE(read_all(master.get(), regs));
    EXPECT_FALSE(read_all(master.get(), regs));  // libmodbus refuses a reply to another transaction
    // Flushing drops whatever is left of the rejected exchange, so the third read starts clean.
    modbus_flush(master.get());
    EXPECT_TRUE(read_all(master.get(), regs)) << modbus_strerror(errno);
}

TEST_F(MeterSimNetwork, DropAfterClosesTheConnectionAndServesTheNext) {
    start("modbus-tcp", {"--drop-after", "2"});
    ModbusPtr master = tcp_master(1);
    ASSERT_TRUE(master);
    Regs regs{};
    EXPECT_TRUE(read_all(master.get(), regs));
    EXPECT_TRUE(read_all(master.get(), regs));
    // Waiting for the log ensures the next read goes out only after the meter has closed the
    // connection.
    ASSERT_TRUE(wait_for_log(sim, "closed the connection", 3000));
    EXPECT_FALSE(read_all(master.get(), regs));

    // The same listener accepts a fresh connection after the drop.
    ModbusPtr again = tcp_master(1);
    ASSERT_TRUE(again);
    EXPECT_TRUE(read_all(again.get(), regs)) << modbus_strerror(errno);
}

// RTU frames over TCP, spoken byte by byte.
class RtuOverTcp : public MeterSimNetwork {
protected:
    void connect_socket() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    void TearDown() override {
        if (fd >= 0) close(fd);
        MeterSimNetwork::TearDown();
    }

    // Sends an RTU request (its CRC added) and collects `length` bytes of reply.
    std::vector<std::uint8_t> exchange(std::vector<std::uint8_t> request, size_t length) {
        // Two bytes of room for the CRC, which renew_crc fills in.
        request.resize(request.size() + 2);
        renew_crc(request);
        EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        std::vector<std::uint8_t> reply;
        while (reply.size() < length) {
            pollfd p{fd, POLLIN, 0};
            // Collecting stops after 2 s of silence, on close or on error. The caller checks the
            // length it got.
            if (poll(&p, 1, 2000) <= 0) break;
            std::uint8_t buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            reply.insert(reply.end(), buf, buf + n);
        }
        return reply;
    }

    std::vector<std::uint8_t> read_capacity(std::uint8_t slave) {
        // Reads one register at 0x09, the capacity. The 7-byte reply is address, function, count,
        // two data bytes and the CRC.
        return exchange({slave, 0x03, 0x00, 0x09, 0x00, 0x01}, 7);
    }

    int fd = -1;
};

TEST_F(RtuOverTcp, AWriteReachesOnlyTheMeterItNames) {
    start("tcp", {"--slaves", "1,2,3"});
    connect_socket();
    const std::vector<std::uint8_t> before1 = read_capacity(1), before3 = read_capacity(3);
    ASSERT_EQ(before1.size(), 7u);
    // 0x04D2 is 1234.
    const std::vector<std::uint8_t> write = {2, 0x06, 0x00, 0x09, 0x04, 0xD2};  // capacity 1234
    std::vector<std::uint8_t> echo = exchange(write, 8);
    ASSERT_EQ(echo.size(), 8u);
    // A single-register write is answered with an echo of the request, so the first six bytes must
    // match.
    EXPECT_TRUE(std::equal(write.begin(), write.end(), echo.begin()));

    const std::vector<std::uint8_t> after2 = read_capacity(2);
    ASSERT_EQ(after2.size(), 7u);
    EXPECT_EQ(after2[3] * 256 + after2[4], 1234);
    std::vector<std::uint8_t> checked = after2;
    // Recomputing the CRC on a copy and comparing checks the meter's own checksum.
    renew_crc(checked);
    EXPECT_EQ(checked, after2) << "the reply's checksum is wrong";
    // Meters 1 and 3 must be unchanged byte for byte, CRC included.
    EXPECT_EQ(read_capacity(1), before1);
    EXPECT_EQ(read_capacity(3), before3);
}

}  // namespace
