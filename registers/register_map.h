#pragma once
// The register map: what the program knows of each of the meter's 50
// registers, one row per register address. The window keeps it as the texts
// of four hidden boxes, one column each with the entries joined by "//";
// LoadRegisterMap reads the rows back from them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Window;

inline constexpr int kRegisterCount = 50;

struct RegisterRow {
    int address = 0;        // 0000H-0031H, and the register's row in the register list
    long long maximum = 0;  // the largest value a write may put into it
    std::string unit;       // shown after the decoded value; may be empty
    // Decimal places of the decoded value; 0-4 show a value, and none (an
    // entry that is not a whole number) or any other number show none.
    std::optional<int> decimals;
    std::string remark;  // "地址:0003H 当前电压值，…": the address, then what it holds

    friend bool operator==(const RegisterRow&, const RegisterRow&) = default;
};

// Indexed by register address. Reading a row past the end (a shortened box
// text gives fewer rows) is an index error: RegisterMap::at throws.
using RegisterMap = std::vector<RegisterRow>;

// The map the program is built with, in address order.
const RegisterMap& BuiltInRegisterMap();

// The four hidden boxes' texts: each column of the map, its entries joined by "//".
struct RegisterMapTexts {
    std::string maximum;
    std::string unit;
    std::string decimals;
    std::string remark;
};
// The boxes' built-in texts, made from BuiltInRegisterMap.
const RegisterMapTexts& BuiltInRegisterMapTexts();

// Cuts a table text at every "//"; empty pieces are entries too.
std::vector<std::string> SplitTableText(std::string_view text);
// The rows the four texts give: one for each address that every text has an entry for.
RegisterMap RegisterMapOfTexts(const RegisterMapTexts& texts);
// Replaces map with the rows of the window's four hidden boxes.
void LoadRegisterMap(RegisterMap& map, const Window& window);
