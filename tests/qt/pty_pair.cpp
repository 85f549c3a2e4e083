/*
 * Opens a nonblocking pseudo-terminal master and publishes the slave path for the program to open.
 * The test talks through the master: Pending drains what is there without waiting, and Receive
 * polls Pending under Qt's event loop until enough bytes came or five seconds passed.
 */
#include "tests/qt/pty_pair.h"

#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Any failing step throws, so a constructed pair holds a granted, unlocked master.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("cannot create a pseudo-terminal");
    }
    slavePath_ = ptsname(master_);
}

PtyPair::~PtyPair() { CloseMaster(); }

void PtyPair::Write(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        // On the nonblocking master EAGAIN means the buffer is full for now; the loop retries
        // until every byte is written.
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("cannot write to the pseudo-terminal");
        if (n > 0) done += static_cast<size_t>(n);
    }
}

Bytes PtyPair::Pending() {
    Bytes bytes;
    std::uint8_t chunk[256];
    ssize_t n = 0;
    while ((n = ::read(master_, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

Bytes PtyPair::Receive(size_t count) {
    Bytes bytes;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            const Bytes more = Pending();
            bytes.insert(bytes.end(), more.begin(), more.end());
            return bytes.size() >= count;
        },
        5000));  // the caller compares what came
    return bytes;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}
