#pragma once
// What a Modbus exception code means, in the user's language: the console
// program says it when the meter refuses, the traffic list beside the code.
#include <string>

// "illegal data address" for 2; the Modbus names of codes 1-6, and words
// that say it is unknown for the others.
std::string ExceptionMeaning(int code);
