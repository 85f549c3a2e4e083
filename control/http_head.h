#pragma once
// Whether the bytes a client has sent so far hold a whole HTTP/1.1 request
// head, so that a server can gather heads itself, bound each in size and
// time, and hand on only whole ones.
#include <cstddef>
#include <string_view>

enum class HeadState {
    Incomplete,    // no empty line yet: more bytes are needed
    Complete,      // the head ends in CR LF CR LF; any bytes after it are the body's
    BareLineFeed,  // a line of the head ends in LF alone, which HTTP/1.1 does not allow
    TooLarge,      // `limit` bytes without the end of the head
};

// The state of `received`, in which the line ends before `from` were looked
// at already (they all ended in CR LF and none was the empty line): a caller
// that passes the size it had before the latest bytes arrived looks at each
// byte once, however slowly the head comes.
HeadState HeadStateOf(std::string_view received, size_t from, size_t limit);
