#pragma once
// A started program on fakes: globals created and OnWindowCreated run, as
// ProgramMain does before the first user event.
#include "control/startup.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/fakes/fake_window.h"

struct TestHost {
    FakeWindow window;
    FakeSerialPort port;
    FakeSettingsStore store;
    Host host{ProgramState{}, window, port, store};

    explicit TestHost(bool created = true) {
        InitGlobals(host.program);
        if (created) OnWindowCreated(host);
    }
    ProgramState& program() { return host.program; }
};
