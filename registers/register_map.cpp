/*
 * Holds the built-in table of the meter's 50 registers and converts between it and the four
 * "//"-joined column texts the window keeps. BuiltInRegisterMapTexts writes those texts once from
 * the table. RegisterMapOfTexts cuts each text with SplitTableText and rebuilds rows by position,
 * so the row count is that of the shortest column. LoadRegisterMap replaces a map with what the
 * window's four boxes hold.
 */
#include "registers/register_map.h"

#include <charconv>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "link/number_texts.h"

namespace {

constexpr std::string_view kSeparator = "//";
// The maximum text carries a 51st entry, for a register the meter does not
// have; nothing reads it, but the box's text holds it.
constexpr std::string_view kMaximumTextTail = "65535//";

// The decimal places an entry names: a whole number written as DecimalText
// writes it ("2", never "02" or " 2"); none for anything else.
std::optional<int> DecimalsOfEntry(std::string_view entry) {
    // Leading zeros, signs and spaces are refused, so only DecimalText's own spelling reads back;
    // nine digits at most keep the value inside int. "02" gives none, "2" gives 2.
    const bool digits = entry.find_first_not_of("0123456789") == std::string_view::npos;
    if (entry.empty() || entry.size() > 9 || !digits || (entry.size() > 1 && entry[0] == '0')) return std::nullopt;
    int places = 0;
    // The checks above make the parse succeed, so its result is not examined.
    std::from_chars(entry.data(), entry.data() + entry.size(), places);
    return places;
}

RegisterMapTexts TextsOf(const RegisterMap& map) {
    RegisterMapTexts texts;
    for (const RegisterRow& row : map) {
        // Maximum, unit and decimals end every entry with "//", while remarks only separate. For
        // 50 rows, the remark text therefore splits into 50 entries and the unit and decimals
        // texts into 51, the last one empty.
        texts.maximum += DecimalText(row.maximum) + std::string(kSeparator);
        texts.unit += row.unit + std::string(kSeparator);
        // An absent decimals entry is written as empty text, which DecimalsOfEntry reads back as
        // none.
        texts.decimals += (row.decimals ? DecimalText(*row.decimals) : "") + std::string(kSeparator);
        if (!texts.remark.empty()) texts.remark += kSeparator;
        texts.remark += row.remark;
    }
    // With the tail, the maximum text splits into 52 entries; RegisterMapOfTexts still makes 50
    // rows, bounded by the remarks.
    texts.maximum += kMaximumTextTail;
    return texts;
}

}  // namespace

const RegisterMap& BuiltInRegisterMap() {
    // Address, maximum, unit, decimal places, remark. The remarks are the
    // meter maker's words, byte for byte, the space after 001EH's included.
    static const RegisterMap map = {
        {0x00, 50, "", 0, "地址:0000H 本设备地址ID号"},
        {0x01, 255, "", 0, "地址:0001H 当前设置界面步骤"},
        {0x02, 65535, "", 0, "地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位"},
        {0x03, 65535, "V", 2, "地址:0003H 当前电压值，小数位受地址0002H高位控制"},
        {0x04, 65535, "A", 2, "地址:0004H 当前电流值，正负及小数位受地址0002H低位控制"},
        {0x05, 1250, "℃", 1, "地址:0005H 当前温度值 首位为1时为负温，1位小数位"},
        {0x06, 1250, "℃", 1, "地址:0006H 第二路温度值 首位为1时为负温，1位小数位"},
        {0x07, 65535, "Ah", 1, "地址:0007H 当前剩余Ah电量 1位小数"},
        {0x08, 65535, "Wh", 0, "地址:0008H 当前已耗Wh电能 无小数"},
        {0x09, 10000, "Ah", 1, "地址:0009H 电池预设标称容量 1位小数"},
        {0x0A, 1000, "V", 1, "地址:000AH 电压超过设定值自动重置电量为满电状态 1位小数"},
        {0x0B, 10000, "%", 2, "地址:000BH 剩余电量百分比 2位小数"},
        {0x0C, 10000, "V", 1, "地址:000CH 电压上限值 1位小数"},
        {0x0D, 10000, "V", 1, "地址:000DH 电压下限值 1位小数"},
        {0x0E, 10000, "A", 1, "地址:000EH 电流上限值 1位小数"},
        {0x0F, 10000, "A", 1, "地址:000FH 电流下限值 1位小数"},
        {0x10, 1250, "℃", 1, "地址:0010H 温度上限值 1位小数"},
        {0x11, 1250, "℃", 1, "地址:0011H 温度下限值 1位小数"},
        {0x12, 65535, "℃", 1, "地址:0012H 温度2上限值 1位小数"},
        {0x13, 65535, "℃", 1, "地址:0013H 温度2下限值 1位小数"},
        {0x14, 65535, "秒", 0, "地址:0014H 允许电压电流温度超出设定范围的时间"},
        {0x15, 65535, "秒", 0, "地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)"},
        {0x16, 255, "A", 2, "地址:0016H 放电正电流超过设定值自动开启背景光 2位小数"},
        {0x17, 65535, "", 0, "地址:0017H 电压低量程段(2段版本)校准ADC值(注意:非专业人士不要修改!!!)"},
        {0x18, 10000, "A", 1, "地址:0018H 所匹配分流器量程大小选择(国标75mV) 1位小数"},
        {0x19, 200, "A", 2, "地址:0019H 电流强制消零(一般不要设置) 2位小数"},
        {0x1A, 10000, "mV", 2, "地址:001AH 线损补偿参数1A补偿***.**mV 2位小数"},
        {0x1B, 5, "", 0, "地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式"},
        {0x1C, 65535, "", 0, "地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态"},
        {0x1D, 65535, "", 0, "地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态"},
        {0x1E, 65535, "", 4, "地址:001EH 轮胎周长(校准速度) "},
        {0x1F, 10000, "km/h", 1, "地址:001FH 速度0.0km/h 1位小数"},
        {0x20, 10000, "km", 2, "地址:0020H 单次里程0.00km 2位小数"},
        {0x21, 65535, "", 0, "地址:0021H 电压高量程段校准ADC值(注意:非专业人士不要修改!!!)"},
        {0x22, 65535, "00", 0, "地址:0022H 波特率 (注意:修改时缩小100倍:输96代表9600，1152代表115200)"},
        {0x23, 65535, "", 0, "地址:0023H 高位：IP第1段，低位：IP第2段"},
        {0x24, 65535, "", 0, "地址:0024H 高位：IP第3段，低位：IP第4段"},
        {0x25, 65535, "", 0, "地址:0025H IP端口号"},
        {0x26, 65535, "", 0, "地址:0026H 序列号：年、月"},
        {0x27, 65535, "", 0, "地址:0027H 序列号：日、批号"},
        {0x28, 65535, "", 0, "地址:0028H 序列号：序列号"},
        {0x29, 65535, "", 0, "地址:0029H P_R9999"},
        {0x2A, 65535, "", 0, "地址:002AH P_12"},
        {0x2B, 65535, "", 0, "地址:002BH P_34"},
        {0x2C, 65535, "V", 0, "地址:002CH 电压量程范围(95代表0~95V，600代表0~600V)"},
        {0x2D, 65535, "0", 0, "地址:002DH ROM_Ah_Nun"},
        {0x2E, 65535, "", 0, "地址:002EH ROM_Ah_Addr,ROM_Ah_Next"},
        {0x2F, 65535, "", 0, "地址:002FH 年"},
        {0x30, 65535, "", 2, "地址:0030H 月.日"},
        {0x31, 65535, "", 2, "地址:0031H 版本"},
    };
    // map is a function-local static built on the first call; every call returns the same object.
    return map;
}

const RegisterMapTexts& BuiltInRegisterMapTexts() {
    // Made once, on the first call, and returned by reference afterwards.
    static const RegisterMapTexts texts = TextsOf(BuiltInRegisterMap());
    return texts;
}

std::vector<std::string> SplitTableText(std::string_view text) {
    std::vector<std::string> entries;
    // An empty text has no entries, but a lone "//" has two empty ones.
    if (text.empty()) return entries;
    for (;;) {
        const size_t cut = text.find(kSeparator);
        entries.emplace_back(text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        // Steps past the whole separator: "a////b" gives "a", "", "b".
        text.remove_prefix(cut + kSeparator.size());
    }
    return entries;
}

RegisterMap RegisterMapOfTexts(const RegisterMapTexts& texts) {
    const std::vector<std::string> maxima = SplitTableText(texts.maximum);
    const std::vector<std::string> units = SplitTableText(texts.unit);
    const std::vector<std::string> decimals = SplitTableText(texts.decimals);
    const std::vector<std::string> remarks = SplitTableText(texts.remark);
    RegisterMap map;
    // Stops at the shortest list, so a box cut short drops the rows past it, and the map may hold
    // fewer than kRegisterCount rows.
    for (size_t a = 0; a < maxima.size() && a < units.size() && a < decimals.size() && a < remarks.size(); ++a) {
        map.push_back(
            {static_cast<int>(a), NumberOfText(maxima[a]), units[a], DecimalsOfEntry(decimals[a]), remarks[a]});
    }
    return map;
}

void LoadRegisterMap(RegisterMap& map, const Window& window) {
    RegisterMapTexts texts;
    texts.decimals = window.Content(control::kDecimalsTextBox);
    texts.unit = window.Content(control::kUnitTextBox);
    texts.remark = window.Content(control::kRemarkTextBox);
    texts.maximum = window.Content(control::kMaxTextBox);
    // The old rows are replaced, not merged.
    map = RegisterMapOfTexts(texts);
}
