#pragma once

#include <string>

// The meter's end of a TCP line: a listening socket and the one connection
// it serves at a time.
struct TcpListener {
    int fd = -1;
    std::string where;  // "127.0.0.1:4001" or "[::1]:4001", with the port bound
};

// Listens on "HOST:PORT" (HOST a numeric IPv4 or IPv6 address, the latter
// in brackets; PORT 0 picks a free port). Returns an empty text on success,
// else the error in plain words.
std::string open_tcp_listener(TcpListener& listener, const std::string& host_port);
void close_tcp_listener(TcpListener& listener);

// Takes a waiting connection, non-blocking; -1 when none could be taken.
int accept_connection(const TcpListener& listener);
