/*
 * Builds the expected register table row by row from its own copy of the meter's register facts,
 * so tests can check the program's table against values worked out separately. IndependentRows
 * walks the 50 addresses and fills each row's five texts. DecodedValue chooses a register's
 * decimal places, sign and layout, and takes the places of 0003H, 0004H and 001EH from the format
 * word in register 0002H. Fixed puts the decimal point in. kFacts is indexed directly by address,
 * so every address passed in must be 0 to 49.
 */
#include "tests/support/independent_rows.h"

#include <cstdio>

namespace {

// One row of the meter's table: maximum is what IndependentMaximum reports, unit is appended to
// the decoded value, and remark fills the last column.
struct RegisterFacts {
    int maximum;
    const char* unit;
    int places;  // decimal places of the decoded value
    const char* remark;
};

// The meter's register table, in address order.
constexpr RegisterFacts kFacts[50] = {
    {50, "", 0, "地址:0000H 本设备地址ID号"},                                                   // 0000H
    {255, "", 0, "地址:0001H 当前设置界面步骤"},                                                // 0001H
    {65535, "", 0, "地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位"},                   // 0002H
    {65535, "V", 2, "地址:0003H 当前电压值，小数位受地址0002H高位控制"},                        // 0003H
    {65535, "A", 2, "地址:0004H 当前电流值，正负及小数位受地址0002H低位控制"},                  // 0004H
    {1250, "℃", 1, "地址:0005H 当前温度值 首位为1时为负温，1位小数位"},                         // 0005H
    {1250, "℃", 1, "地址:0006H 第二路温度值 首位为1时为负温，1位小数位"},                       // 0006H
    {65535, "Ah", 1, "地址:0007H 当前剩余Ah电量 1位小数"},                                      // 0007H
    {65535, "Wh", 0, "地址:0008H 当前已耗Wh电能 无小数"},                                       // 0008H
    {10000, "Ah", 1, "地址:0009H 电池预设标称容量 1位小数"},                                    // 0009H
    {1000, "V", 1, "地址:000AH 电压超过设定值自动重置电量为满电状态 1位小数"},                  // 000AH
    {10000, "%", 2, "地址:000BH 剩余电量百分比 2位小数"},                                       // 000BH
    {10000, "V", 1, "地址:000CH 电压上限值 1位小数"},                                           // 000CH
    {10000, "V", 1, "地址:000DH 电压下限值 1位小数"},                                           // 000DH
    {10000, "A", 1, "地址:000EH 电流上限值 1位小数"},                                           // 000EH
    {10000, "A", 1, "地址:000FH 电流下限值 1位小数"},                                           // 000FH
    {1250, "℃", 1, "地址:0010H 温度上限值 1位小数"},                                            // 0010H
    {1250, "℃", 1, "地址:0011H 温度下限值 1位小数"},                                            // 0011H
    {65535, "℃", 1, "地址:0012H 温度2上限值 1位小数"},                                          // 0012H
    {65535, "℃", 1, "地址:0013H 温度2下限值 1位小数"},                                          // 0013H
    {65535, "秒", 0, "地址:0014H 允许电压电流温度超出设定范围的时间"},                          // 0014H
    {65535, "秒", 0, "地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)"},      // 0015H
    {255, "A", 2, "地址:0016H 放电正电流超过设定值自动开启背景光 2位小数"},                     // 0016H
    {65535, "", 0, "地址:0017H 电压低量程段(2段版本)校准ADC值(注意:非专业人士不要修改!!!)"},    // 0017H
    {10000, "A", 1, "地址:0018H 所匹配分流器量程大小选择(国标75mV) 1位小数"},                   // 0018H
    {200, "A", 2, "地址:0019H 电流强制消零(一般不要设置) 2位小数"},                             // 0019H
    {10000, "mV", 2, "地址:001AH 线损补偿参数1A补偿***.**mV 2位小数"},                          // 001AH
    {5, "", 0, "地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式"},                      // 001BH
    {65535, "", 0, "地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态"},                   // 001CH
    {65535, "", 0, "地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态"},            // 001DH
    {65535, "", 4, "地址:001EH 轮胎周长(校准速度) "},                                           // 001EH
    {10000, "km/h", 1, "地址:001FH 速度0.0km/h 1位小数"},                                       // 001FH
    {10000, "km", 2, "地址:0020H 单次里程0.00km 2位小数"},                                      // 0020H
    {65535, "", 0, "地址:0021H 电压高量程段校准ADC值(注意:非专业人士不要修改!!!)"},             // 0021H
    {65535, "00", 0, "地址:0022H 波特率 (注意:修改时缩小100倍:输96代表9600，1152代表115200)"},  // 0022H
    {65535, "", 0, "地址:0023H 高位：IP第1段，低位：IP第2段"},                                  // 0023H
    {65535, "", 0, "地址:0024H 高位：IP第3段，低位：IP第4段"},                                  // 0024H
    {65535, "", 0, "地址:0025H IP端口号"},                                                      // 0025H
    {65535, "", 0, "地址:0026H 序列号：年、月"},                                                // 0026H
    {65535, "", 0, "地址:0027H 序列号：日、批号"},                                              // 0027H
    {65535, "", 0, "地址:0028H 序列号：序列号"},                                                // 0028H
    {65535, "", 0, "地址:0029H P_R9999"},                                                       // 0029H
    {65535, "", 0, "地址:002AH P_12"},                                                          // 002AH
    {65535, "", 0, "地址:002BH P_34"},                                                          // 002BH
    {65535, "V", 0, "地址:002CH 电压量程范围(95代表0~95V，600代表0~600V)"},                     // 002CH
    {65535, "0", 0, "地址:002DH ROM_Ah_Nun"},                                                   // 002DH
    {65535, "", 0, "地址:002EH ROM_Ah_Addr,ROM_Ah_Next"},                                       // 002EH
    {65535, "", 0, "地址:002FH 年"},                                                            // 002FH
    {65535, "", 2, "地址:0030H 月.日"},                                                         // 0030H
    {65535, "", 2, "地址:0031H 版本"},                                                          // 0031H
};

// Formats up to two unsigned values into a 32-byte buffer; snprintf cuts longer text at 31
// characters, and formats that use only one value leave the second unused.
std::string Printed(const char* format, unsigned a, unsigned b = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Decimal(unsigned n) { return Printed("%u", n); }

// The digits of m with "." before the last `places`, at least one digit before it.
std::string Fixed(unsigned m, int places) {
    std::string digits = Decimal(m);
    // Pads with leading zeros to places + 1 digits so one digit stays before the point: m = 5 with
    // places = 2 becomes 005, then 0.05, and 5123 becomes 51.23; callers pass only 1 to 4 places.
    const size_t wanted = static_cast<size_t>(places) + 1;
    if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
    return digits.insert(digits.size() - static_cast<size_t>(places), ".");
}

std::string DecodedValue(const Registers& r, int a) {
    const unsigned raw = r[static_cast<size_t>(a)];
    const unsigned b7 = r[2] >> 8;    // format: voltage places (low half), tyre places (high half)
    const unsigned b8 = r[2] & 0xFF;  // format: current places, 16 more while discharging
    // The value starts as five zero-padded digits; layouts that differ replace it, and stoul later
    // reads the padded form back, so 00253 becomes 253.
    std::string value = Printed("%05u", raw);
    std::string prefix;
    int places = kFacts[a].places;
    switch (a) {
        case 0x03:
            // For PackInUse's 0x1202, b7 is 0x12 = 18, so voltage gets 18 % 16 = 2 places and 5123
            // reads 51.23V.
            places = static_cast<int>(b7 % 16);
            break;
        case 0x04:
            // From 16 up, b8 means a negative current with b8 - 16 places; b8 = 2 gives 2 places
            // and no sign.
            places = static_cast<int>(b8 >= 16 ? b8 - 16 : b8);
            if (b8 >= 16) prefix = "-";
            break;
        case 0x05:
        case 0x06:
            // Up to 4095 the temperature is positive; from 4096 on, the amount above 4096 is shown
            // with a minus, so 253 gives +25.3℃ and 4146 gives -5.0℃.
            if (raw <= 4095) {
                prefix = "+";
            } else {
                prefix = "-";
                value = Decimal(raw - 4096);
            }
            break;
        case 0x14:
        case 0x15:
            // Splits the count into raw / 60 and raw % 60 around 分; places is 0 here, so 125
            // returns 2分5秒 as built.
            value = Decimal(raw / 60) + "分" + Decimal(raw % 60);
            break;
        case 0x18:
            prefix = "75mV";
            break;
        case 0x19:
            // Above 100 the shown value is raw - 100 with a plus; up to 100 it is the raw digits
            // with a minus, so 150 gives +0.50A and 100 gives -1.00A.
            if (raw >= 101) {
                prefix = "+";
                value = Decimal(raw - 100);
            } else {
                prefix = "-";
            }
            break;
        case 0x1A:
            prefix = "1A+";
            break;
        case 0x1E:
            // The high half of b7 gives the places here: 0x12 / 16 = 1, so 2000 shows as 200.0.
            places = static_cast<int>(b7 / 16);
            break;
        case 0x23:
            // Prints the high and low bytes as two numbers, so 192 * 256 + 168 gives 192.168;
            // 0024H follows with a leading dot, giving .1.100 for 1 * 256 + 100.
            value = Printed("%u.%u", raw / 256, raw % 256);
            break;
        case 0x24:
            value = Printed(".%u.%u", raw / 256, raw % 256);
            break;
        case 0x25:
            value = ":" + Decimal(raw);
            break;
        case 0x26:
            // The high byte is the year after 2000 and the low byte the month: 24 * 256 + 5 gives
            // 2024年5月.
            value = Printed("20%u年%u月", raw / 256, raw % 256);
            break;
        case 0x27:
            value = Printed("%u日:%u", raw / 256, raw % 256);
            break;
        case 0x31:
            prefix = "V";
            break;
        default:
            break;
    }
    // With no places, the text is prefix, value and unit joined, so 1 in 0000H gives 00001.
    if (places == 0) return prefix + value + kFacts[a].unit;
    // Places beyond 4 leave the cell empty.
    if (places > 4) return "";
    // Only digit-only value texts reach here with places set.
    return prefix + Fixed(static_cast<unsigned>(std::stoul(value)), places) + kFacts[a].unit;
}

}  // namespace

IndependentTable IndependentRows(const Registers& registers) {
    IndependentTable rows;
    for (int a = 0; a < 50; ++a) {
        const unsigned raw = registers[static_cast<size_t>(a)];
        // The columns are the raw value as five digits, the decoded text, both bytes high first,
        // the address in hex and the remark; 5123 in 0003H gives 05123, 51.23V, 0x14 0x03 and
        // 0x0003.
        rows[static_cast<size_t>(a)] = {Printed("%05u", raw), DecodedValue(registers, a),
                                        Printed("0x%02X 0x%02X", raw >> 8, raw & 0xFF),
                                        Printed("0x%04X", static_cast<unsigned>(a)), kFacts[a].remark};
    }
    return rows;
}

// Reads kFacts with no range check, so address must be 0 to 49.
int IndependentMaximum(int address) { return kFacts[address].maximum; }
