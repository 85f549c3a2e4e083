// The in-memory fakes keep the contracts of the real implementations.
#include <algorithm>

#include "tests/contracts/output_files_contract.h"
#include "tests/contracts/serial_port_contract.h"
#include "tests/contracts/settings_store_contract.h"
#include "tests/contracts/window_contract.h"
#include "tests/fakes/fake_output_files.h"
#include "tests/fakes/fake_serial_port.h"
#include "tests/fakes/fake_settings_store.h"
#include "tests/fakes/fake_window.h"

namespace {

// Settle does nothing here, and kChecksKinds being true lets OperationTheKindLacksFails run its
// death tests against the fake instead of skipping.
struct FakeWindowRig {
    Window& window() { return window_; }
    void Settle() {}
    static constexpr bool kChecksKinds = true;
    FakeWindow window_;
};

// The fake answers Open by its `opens` flag, so choosing a line sets it.
struct FakeSerialPortRig {
    SerialPort& port() { return port_; }
    // The number returned matters less than the flag. WorkingLine sets opens so the next Open
    // succeeds, and MissingLine clears it, so PortNumberTakesEffectAtTheNextOpen sees its reopen
    // fail.
    int WorkingLine() {
        port_.opens = true;
        return 1;
    }
    int MissingLine() {
        port_.opens = false;
        return 2;
    }
    // Every call joins all bytes sent so far and hands out the next count from taken_ on. For
    // example, after sends of 8 and 256 bytes, AtFarEnd(8) gives bytes 0-7, and AtFarEnd(256)
    // gives 8-263. Asking past the end, as SendText's size+1 does, gives only what is left.
    Bytes AtFarEnd(size_t count) {
        Bytes line;
        for (const Bytes& sent : port_.sent) line.insert(line.end(), sent.begin(), sent.end());
        const size_t end = std::min(line.size(), taken_ + count);
        Bytes next(line.begin() + static_cast<std::ptrdiff_t>(taken_), line.begin() + static_cast<std::ptrdiff_t>(end));
        taken_ = end;
        return next;
    }
    // Tests hand received bytes and losses to the handlers themselves (Deliver).
    void FromFarEnd(const Bytes&) {}
    // Handed and Lost are never consulted: with kDelivers false, the two tests that would call
    // them skip first.
    Bytes Handed(size_t) { return {}; }
    void HangUp() {}
    int Lost() { return 0; }
    static constexpr bool kDelivers = false;

    FakeSerialPort port_;
    size_t taken_ = 0;
};

struct FakeSettingsStoreRig {
    SettingsStore& store() { return store_; }
    FakeSettingsStore store_;
};

struct FakeOutputFilesRig {
    // The folder is added before any test runs so that Path's files can be created in it, and
    // OpenForAppend on the folder itself has something to refuse.
    FakeOutputFilesRig() { files_.AddFolder(Folder()); }
    OutputFiles& files() { return files_; }
    std::string Path(const char* name) { return Folder() + "/" + name; }
    static std::string Folder() { return "/records"; }
    std::optional<std::string> Text(const std::string& path) { return files_.Text(path); }
    // Remove, Replace and CutShort each return true, so none of the three open-file tests skips
    // for the fake.
    bool Remove(const std::string& path) {
        files_.Remove(path);
        return true;
    }
    bool Replace(const std::string& path, const std::string& text) {
        files_.Put(path, text);
        return true;
    }
    bool CutShort(const std::string& path) {
        files_.CutShort(path);
        return true;
    }
    FakeOutputFiles files_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WindowContract, FakeWindowRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SerialPortContract, FakeSerialPortRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SettingsStoreContract, FakeSettingsStoreRig);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, OutputFilesContract, FakeOutputFilesRig);
