#pragma once
// The files of the system the program runs on, for the window's recorder and
// the console program's outputs alike: one source file per system.
#include <cstdio>
#include <memory>

#include "interfaces/output_file.h"

OutputFiles& SystemOutputFiles();
// A standard stream as an output; what the stream buffered goes out first.
std::unique_ptr<OutputFile> StreamOutputFile(std::FILE* stream);
