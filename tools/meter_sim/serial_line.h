#pragma once

#include <cstdint>
#include <span>
#include <string>

// The meter's end of the serial line: a pseudo-terminal master behind a
// symbolic link, or a real serial device.
struct SerialLine {
    int fd = -1;
    int held_fd = -1;      // pty slave kept open so the host may come and go
    std::string link;      // our symbolic link, removed on close
    std::string pty_name;  // where the link points
};

// Each returns an empty text on success, else the error in plain words.
std::string open_pty_line(SerialLine& line, const std::string& link_path);
std::string open_device_line(SerialLine& line, const std::string& device, unsigned baud);
void close_line(SerialLine& line);

// Writes all bytes at once; their pace is the caller's (pacing.h).
// Returns false when the other end stopped taking bytes.
bool write_to_line(const SerialLine& line, std::span<const std::uint8_t> bytes);
