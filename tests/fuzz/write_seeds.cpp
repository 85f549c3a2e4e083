// Writes the fuzz target's starting inputs into the folder named on the
// command line (made if missing): whole sessions of reading, foreign and
// unsolicited replies, and edits that write or must not, in the format of
// fuzz_input.h.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tests/support/replies.h"

namespace {

using Input = std::vector<std::uint8_t>;

void Request(Input& in) { in.push_back(fuzz_input::kReadRequest); }
void Timer(Input& in) { in.push_back(fuzz_input::kPostEditTimer); }
void Focus(Input& in) { in.push_back(fuzz_input::kListFocus); }
void ItemChange(Input& in) { in.push_back(fuzz_input::kCurrentItem); }

void Registers100(Input& in, const Registers& r) {
    for (std::uint16_t value : r) {
        in.push_back(static_cast<std::uint8_t>(value >> 8));
        in.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
}

// A well-formed reply from the address awaited.
void Reply(Input& in, const Registers& r) {
    in.push_back(fuzz_input::kReply);
    Registers100(in, r);
}

void ReplyFrom(Input& in, std::uint8_t address, const Registers& r) {
    in.push_back(fuzz_input::kReplyFromOther);
    in.push_back(address);
    Registers100(in, r);
}

// Bytes on the line as they come, checksum and all.
void Line(Input& in, const Bytes& bytes) {
    in.push_back(static_cast<std::uint8_t>(bytes.size()));
    in.insert(in.end(), bytes.begin(), bytes.end());
}

void Edit(Input& in, int row, std::string_view title) {
    in.push_back(fuzz_input::kEdit);
    in.push_back(static_cast<std::uint8_t>(row));
    in.push_back(static_cast<std::uint8_t>(title.size()));
    for (char c : title) in.push_back(static_cast<std::uint8_t>(fuzz_input::kTitleCharacters.find(c)));
}

void EditWith(Input& in, int row, std::uint8_t mark) {
    in.push_back(fuzz_input::kEdit);
    in.push_back(static_cast<std::uint8_t>(row));
    in.push_back(mark);
}

// Discharging in the cold: voltage 1 place, tyre 2, current 3 places and negative.
Registers ColdDischarge() {
    Registers r = PackInUse();
    r[0x02] = 0x2113;
    r[0x04] = 35330;
    r[0x05] = 4096 + 55;
    r[0x06] = 4096;
    r[0x19] = 30;
    return r;
}

// Format bytes that give no decimal places the meter defines, and full registers.
Registers OddFormats() {
    Registers r;
    r.fill(0xFFFF);
    r[0x02] = 0x5728;
    return r;
}

std::vector<Input> Seeds() {
    const Registers pack = PackInUse();
    std::vector<Input> seeds(8);
    // Reading.
    Request(seeds[0]);
    Reply(seeds[0], pack);
    // An edit written, its answer dropped, the table read back.
    Request(seeds[1]);
    Reply(seeds[1], pack);
    Edit(seeds[1], 9, "1500");
    Focus(seeds[1]);
    Line(seeds[1], {1, 6, 0, 9, 5, 220, 0, 0});
    Timer(seeds[1]);
    Reply(seeds[1], pack);
    // The meter's address moved by a write; the next request goes to the new one.
    Request(seeds[2]);
    Reply(seeds[2], pack);
    Edit(seeds[2], 0, "7");
    ItemChange(seeds[2]);
    Line(seeds[2], {7});
    Request(seeds[2]);
    ReplyFrom(seeds[2], 7, pack);
    // Another meter's reply, then ours, then one that nobody asked for.
    Request(seeds[3]);
    ReplyFrom(seeds[3], 2, pack);
    Reply(seeds[3], pack);
    Reply(seeds[3], pack);
    // Signs and decimal places from the format register.
    Request(seeds[4]);
    Reply(seeds[4], ColdDischarge());
    Request(seeds[4]);
    Reply(seeds[4], OddFormats());
    // Edits that write nothing: blank, unchanged, not a number.
    Request(seeds[5]);
    Reply(seeds[5], pack);
    EditWith(seeds[5], 5, fuzz_input::kTitleBlank);
    Focus(seeds[5]);
    EditWith(seeds[5], 7, fuzz_input::kTitleUnchanged);
    ItemChange(seeds[5]);
    Edit(seeds[5], 4, "12x");
    Focus(seeds[5]);
    Edit(seeds[5], 11, "-5");
    ItemChange(seeds[5]);
    // A write overtaken by a click on 读取数据 and its reply.
    Request(seeds[6]);
    Reply(seeds[6], pack);
    Edit(seeds[6], 7, "555");
    Request(seeds[6]);
    Reply(seeds[6], pack);
    ItemChange(seeds[6]);
    // A reply cut short by a new request, then one that arrives whole.
    const Bytes whole = ReadReply(pack);
    Request(seeds[7]);
    Line(seeds[7], Bytes(whole.begin(), whole.begin() + 50));
    Request(seeds[7]);
    Line(seeds[7], whole);
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int n = 0;
    for (const Input& seed : Seeds()) {
        std::ofstream file(folder / ("seed-" + std::to_string(++n)), std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!file) {
            std::fprintf(stderr, "Could not write the seeds into %s: check that the folder is writable.\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
