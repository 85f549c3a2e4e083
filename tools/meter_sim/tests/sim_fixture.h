#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <modbus.h>

#include "sim_process.h"

using ModbusPtr = std::unique_ptr<modbus_t, void (*)(modbus_t*)>;

// Each test gets its own temporary directory, with the meter's link and
// trace file in it; the meter is stopped and the directory removed after.
class SimFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts meter_sim on the link with --trace plus the given options and
    // waits for its ready line.
    void start_sim(const std::vector<std::string>& options);

    std::vector<std::string> trace_lines() const;

    // A libmodbus RTU master on the link; response_ms bounds each request.
    ModbusPtr connect_master(int slave, int response_ms = 1000);

    std::string dir;
    std::string link;
    std::string trace_path;
    SimProcess sim;
};

// The same, with the test speaking raw bytes on the meter's line.
class RawFixture : public SimFixture {
protected:
    void TearDown() override;
    void open_line();  // sets fd, a raw host end of the link

    int fd = -1;
};

std::vector<std::string> split_words(const std::string& line);
