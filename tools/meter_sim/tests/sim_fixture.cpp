/*
 * Sets up and tears down a meter_sim process for each test inside a temporary directory, and gives
 * tests a raw descriptor or a libmodbus master on the meter's link. SetUp picks the paths,
 * start_sim starts the process with those paths and waits until it reports ready, and TearDown
 * stops it and deletes the directory. RawFixture closes its descriptor before the base class stops
 * the meter.
 */
#include "sim_fixture.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "raw_line.h"

void SimFixture::SetUp() {
    // mkdtemp swaps the trailing XXXXXX for a unique name, so tests running side by side get
    // separate links and trace files.
    char tmpl[] = "/tmp/meter_sim_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    link = dir + "/meter";
    trace_path = dir + "/trace";
}

void SimFixture::TearDown() {
    stop_sim(sim, SIGTERM, 3000);
    // The meter's stderr is printed only when the test has failed.
    if (HasFailure()) std::fprintf(stderr, "meter_sim said:\n%s\n", sim.err_text.c_str());
    std::filesystem::remove_all(dir);
}

void SimFixture::start_sim(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--link", link, "--trace", trace_path};
    args.insert(args.end(), options.begin(), options.end());
    sim = spawn_sim(args);
    // A failed fatal assertion here returns only from start_sim; the test that called it keeps
    // running with no meter behind it.
    ASSERT_TRUE(wait_for_ready_line(sim, 5000)) << "no ready line; stderr:\n" << sim.err_text;
    // Standard output must hold the ready line and nothing more.
    ASSERT_EQ(sim.out_text, "ready " + link + "\n");
}

std::vector<std::string> SimFixture::trace_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(trace_path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

ModbusPtr SimFixture::connect_master(int slave, int response_ms) {
    ModbusPtr ctx(modbus_new_rtu(link.c_str(), 9600, 'N', 8, 1), modbus_free);
    if (!ctx) return ctx;
    modbus_set_slave(ctx.get(), slave);
    // libmodbus wants seconds and microseconds, so 1000 ms is passed as 0 s and 1,000,000 µs.
    modbus_set_response_timeout(ctx.get(), 0, static_cast<std::uint32_t>(response_ms) * 1000);
    // A failed connect gives back a null pointer, and the context is freed through modbus_free.
    if (modbus_connect(ctx.get()) != 0) ctx.reset();
    return ctx;
}

void RawFixture::TearDown() {
    if (fd >= 0) close(fd);
    SimFixture::TearDown();
}

void RawFixture::open_line() {
    fd = open_raw_line(link);
    ASSERT_GE(fd, 0);
}

std::vector<std::string> split_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}
