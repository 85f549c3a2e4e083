#pragma once
// `summary FILE.csv...`: the run summed up from recordings of the window or
// of watch; the files of a split run are read in the order given, as one run.
#include <string>
#include <vector>

// Prints the summary as a table (for a person) or as one JSON object; returns the exit status.
int RunSummaryOfFiles(const std::vector<std::string>& paths, bool json);
