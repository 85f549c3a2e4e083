#pragma once
// What a write did, as the meter's register shows it. A write whose echo is
// missing or differs may or may not have been done, and is never sent again:
// the register read back once says which, and the command ends on that.
#include <string>

#include "control/meter_exchange.h"

struct WriteVerdict {
    ExitStatus status = ExitStatus::Done;
    std::string said;  // "" after a confirmed write; otherwise what the register holds, or that it is unknown
};

// `written` as WriteWithReadBack left it for `value` asked of `registerAddress`.
WriteVerdict JudgeWrite(const WriteReadBack& written, int registerAddress, int value);
