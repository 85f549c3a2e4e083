#pragma once
// What the user does, as the window delivers it to the handlers, for tests
// that run whole sequences.
#include <cstdint>
#include <string_view>

#include "interfaces/control_names.h"
#include "control/connection.h"
#include "control/register_editing.h"
#include "link/number_texts.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

// A click on 联机 with a port that opens.
inline void Connect(TestHost& t) {
    t.port.opens = true;
    OnConnectClicked(t.host);
}

// A click on 读取数据 and the meter's whole answer, which fills the register list.
inline void ReadTable(TestHost& t, const Registers& registers) {
    SendReadRequest(t.host);
    const auto address = static_cast<std::uint8_t>(NumberOfText(t.window.CurrentText(control::kDeviceId)));
    Deliver(t.host, ReadReply(registers, address));
}

// Opens row's title for editing, types title and confirms it. The list view
// then either regains the focus or changes its current item; the test says which.
inline void TypeTitle(TestHost& t, int row, std::string_view title) {
    OnEditBegin(t.host, row);
    t.window.rows.at(static_cast<std::size_t>(row))[0] = title;
    OnEditEnd(t.host, row);
}
