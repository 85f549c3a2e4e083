// The Windows reader has no publish sinks; it says where they are.
#include <cstdio>

#include "app/reader/publish_command.h"
#include "app/reader/stderr_lines.h"
#include "messages/messages.h"

int RunPublish(const LineOptions&, const PublishOptions&) {
    SayOnStderr(Severity::Error, Say(Message::PublishLinuxOnly));
    return static_cast<int>(ExitStatus::BadCommandLine);
}
