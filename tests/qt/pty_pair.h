#pragma once
// A pseudo-terminal pair standing in for a serial line: the program opens the
// slave end as its port, the test plays the meter on the master end.
#include <string>

#include "link/line_types.h"

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    void Write(const Bytes& bytes);
    // The next `count` bytes the program sent, waiting a few seconds at most;
    // fewer when no more came.
    Bytes Receive(size_t count);
    // Whatever the program has sent and the test not yet received.
    Bytes Pending();
    // The line goes dead, as when an adapter is unplugged.
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};
