#pragma once
// A decoded reading as the console program prints it for a person (an
// aligned table), for a script (tab-separated) and for a program (JSON).
#include <array>
#include <string>
#include <string_view>

#include "control/reading_csv.h"
#include "registers/reply_decoding.h"

// The window's five column titles, left to right.
using ColumnTitles = std::array<std::string_view, 5>;

// The columns a terminal gives a text: two for a CJK (wide) character, one
// for any other.
int DisplayWidth(std::string_view utf8);

// The header line of titles, then per register the window's five texts;
// fields separated by tabs, lines ended by "\n".
std::string TsvText(const ColumnTitles& titles, const DecodedReply& reply);
// The same texts in columns padded to line up on a terminal; only the registers in `rows`.
std::string TableText(const ColumnTitles& titles, const DecodedReply& reply,
                      const std::bitset<kRegisterCount>& rows = kEveryRegister);
// "0009H 电池预设标称容量: 100.0Ah -> 120.0Ah\n": a written register's decoded
// value before and after, its raw value where it has none.
std::string WrittenText(int registerAddress, const DecodedReply& before, const DecodedReply& after);
// One line: {"time":…,"registers":[{"address":"0003H","raw":5123,"title":…,
// "value":…,"bytes":…,"addressText":…,"remark":…,"number":51.23,"unit":"V"},…]}; only the registers in `rows`.
std::string JsonText(const LocalTime& time, const DecodedReply& reply,
                     const std::bitset<kRegisterCount>& rows = kEveryRegister);
