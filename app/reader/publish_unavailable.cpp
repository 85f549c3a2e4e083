// The Windows reader has no publish sinks; it says where they are.
#include <cstdio>

#include "app/reader/publish_command.h"
#include "messages/messages.h"

int RunPublish(const LineOptions&, const PublishOptions&) {
    std::fprintf(stderr, "%s\n", Say(Message::PublishLinuxOnly).c_str());
    return static_cast<int>(ExitStatus::BadCommandLine);
}
