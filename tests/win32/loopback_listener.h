#pragma once
// A socket listening on 127.0.0.1 at a port the system picks, for the tests
// that play a meter at the far end of a network line. Winsock must be
// started (WSAStartup) first; socket is INVALID_SOCKET when it could not be
// had.
#include <winsock2.h>

struct LoopbackListener {
    SOCKET socket = INVALID_SOCKET;
    int port = 0;
};

inline LoopbackListener ListenOnLoopback() {
    LoopbackListener listener;
    listener.socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener.socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener.socket, 1) != 0 ||
        getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener.socket);
        return {};
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}
