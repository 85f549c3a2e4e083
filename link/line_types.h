#pragma once
// What every layer passes around: a frame's bytes, and when something
// happened on the line.
#include <chrono>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using TimePoint = std::chrono::system_clock::time_point;
