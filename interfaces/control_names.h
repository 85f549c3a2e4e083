#pragma once
// The names by which the logic and the front-ends address the window's
// controls. A control's name is also its object name in the front-end.
#include <string_view>

namespace control {
// top row
inline constexpr std::string_view kPortLabel = "标签7";
inline constexpr std::string_view kPortNumber = "串口号";
inline constexpr std::string_view kDeviceIdLabel = "标签2";
inline constexpr std::string_view kDeviceId = "设备ID";
inline constexpr std::string_view kBaudRate = "波特率";
inline constexpr std::string_view kLamp = "外形框1";
inline constexpr std::string_view kConnectButton = "联机按钮";
inline constexpr std::string_view kModeSwitchButton = "串口模式切换";
inline constexpr std::string_view kAutoRefreshBox = "自动读取选择框";
inline constexpr std::string_view kIntervalBox = "隔几秒";
inline constexpr std::string_view kReadButton = "读取数据";
inline constexpr std::string_view kRegisterList = "超级列表框1";
// hidden
inline constexpr std::string_view kPasswordBox = "密码框";
inline constexpr std::string_view kPasswordButton = "发送密码";
inline constexpr std::string_view kReceiveBuffer = "临时转换框";
inline constexpr std::string_view kMaxTextBox = "修改最大限制";
inline constexpr std::string_view kDecimalsTextBox = "小数位预设值";
inline constexpr std::string_view kUnitTextBox = "数值对应单位";
inline constexpr std::string_view kRemarkTextBox = "数据备注说明";
// non-visual
inline constexpr std::string_view kPostEditTimer = "时钟1";
inline constexpr std::string_view kAutoRefreshTimer = "时钟2";
inline constexpr std::string_view kResponseTimer = "时钟3";   // a request's answer is overdue
inline constexpr std::string_view kReconnectTimer = "时钟4";  // looks for a lost device once a second
inline constexpr std::string_view kSerialPort = "端口1";
}  // namespace control

inline constexpr std::string_view kWindowCaption =
    "[Morvek]QAVN_M30517高精度库仑计仪表Modbus协议上位机控制程序v2024.05";
inline constexpr std::string_view kConnectCaption = "联机";
inline constexpr std::string_view kDisconnectCaption = "断开";
