#include "registers/register_map.h"

#include "interfaces/control_names.h"
#include "interfaces/window.h"

// Entries in register address order, 0000H first. The maximum text carries a
// 51st entry that nothing reads; all but the remark text end with "//".
const std::string_view kMaxText =
    "50//255//65535//65535//65535//1250//1250//65535//65535//10000//"
    "1000//10000//10000//10000//10000//10000//1250//1250//65535//65535//"
    "65535//65535//255//65535//10000//200//10000//5//65535//65535//"
    "65535//10000//10000//65535//65535//65535//65535//65535//65535//65535//"
    "65535//65535//65535//65535//65535//65535//65535//65535//65535//65535//"
    "65535//";

const std::string_view kUnitText =
    "//////V//A//℃//℃//Ah//Wh//Ah//V//%//V//V//A//A//℃//℃//℃//℃//秒//秒//A////A//"
    "A//mV//////////km/h//km////00////////////////////V//0//////////";

const std::string_view kDecimalsText =
    "0//0//0//2//2//1//1//1//0//1//1//2//1//1//1//1//1//1//1//1//0//0//2//0//1//"
    "2//2//0//0//0//4//1//2//0//0//0//0//0//0//0//0//0//0//0//0//0//0//0//2//2//";

const std::string_view kRemarkText =
    "地址:0000H 本设备地址ID号//"
    "地址:0001H 当前设置界面步骤//"
    "地址:0002H 高位:电压正负及小数位 低位:电流正负及小数位//"
    "地址:0003H 当前电压值，小数位受地址0002H高位控制//"
    "地址:0004H 当前电流值，正负及小数位受地址0002H低位控制//"
    "地址:0005H 当前温度值 首位为1时为负温，1位小数位//"
    "地址:0006H 第二路温度值 首位为1时为负温，1位小数位//"
    "地址:0007H 当前剩余Ah电量 1位小数//"
    "地址:0008H 当前已耗Wh电能 无小数//"
    "地址:0009H 电池预设标称容量 1位小数//"
    "地址:000AH 电压超过设定值自动重置电量为满电状态 1位小数//"
    "地址:000BH 剩余电量百分比 2位小数//"
    "地址:000CH 电压上限值 1位小数//"
    "地址:000DH 电压下限值 1位小数//"
    "地址:000EH 电流上限值 1位小数//"
    "地址:000FH 电流下限值 1位小数//"
    "地址:0010H 温度上限值 1位小数//"
    "地址:0011H 温度下限值 1位小数//"
    "地址:0012H 温度2上限值 1位小数//"
    "地址:0013H 温度2下限值 1位小数//"
    "地址:0014H 允许电压电流温度超出设定范围的时间//"
    "地址:0015H 背景光自动关闭倒计时时间(电流小于以下电流值时开始计时)//"
    "地址:0016H 放电正电流超过设定值自动开启背景光 2位小数//"
    "地址:0017H 电压低量程段(2段版本)校准ADC值(注意:非专业人士不要修改!!!)//"
    "地址:0018H 所匹配分流器量程大小选择(国标75mV) 1位小数//"
    "地址:0019H 电流强制消零(一般不要设置) 2位小数//"
    "地址:001AH 线损补偿参数1A补偿***.**mV 2位小数//"
    "地址:001BH 输出模式：0:HEX模式，1:TXT模式，2:Modbus模式//"
    "地址:001CH 过压和过温状态：高位:过压状态,低位:过温状态//"
    "地址:001DH 过流和JDQ输出状态：高位:过流状态、低位:JDQ输出状态//"
    "地址:001EH 轮胎周长(校准速度) //"
    "地址:001FH 速度0.0km/h 1位小数//"
    "地址:0020H 单次里程0.00km 2位小数//"
    "地址:0021H 电压高量程段校准ADC值(注意:非专业人士不要修改!!!)//"
    "地址:0022H 波特率 (注意:修改时缩小100倍:输96代表9600，1152代表115200)//"
    "地址:0023H 高位：IP第1段，低位：IP第2段//"
    "地址:0024H 高位：IP第3段，低位：IP第4段//"
    "地址:0025H IP端口号//"
    "地址:0026H 序列号：年、月//"
    "地址:0027H 序列号：日、批号//"
    "地址:0028H 序列号：序列号//"
    "地址:0029H P_R9999//"
    "地址:002AH P_12//"
    "地址:002BH P_34//"
    "地址:002CH 电压量程范围(95代表0~95V，600代表0~600V)//"
    "地址:002DH ROM_Ah_Nun//"
    "地址:002EH ROM_Ah_Addr,ROM_Ah_Next//"
    "地址:002FH 年//"
    "地址:0030H 月.日//"
    "地址:0031H 版本";

std::vector<std::string> SplitTableText(std::string_view text) {
    std::vector<std::string> entries;
    if (text.empty()) return entries;
    for (;;) {
        const size_t cut = text.find("//");
        entries.emplace_back(text.substr(0, cut));
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 2);
    }
    return entries;
}

void LoadRegisterMap(LinkState& link, const Window& window) {
    link.decimalsTable = SplitTableText(window.Content(control::kDecimalsTextBox));
    link.unitTable = SplitTableText(window.Content(control::kUnitTextBox));
    link.remarkTable = SplitTableText(window.Content(control::kRemarkTextBox));
    link.maxTable = SplitTableText(window.Content(control::kMaxTextBox));
}
