#pragma once
// Every line the console program says on standard error goes through here.
// When standard error is systemd's journal (JOURNAL_STREAM names it), each
// line starts with its level, which the journal files it under: <3> an
// error, <4> a warning, <6> information.
#include <string>
#include <string_view>

enum class Severity { Error, Warning, Info };

// Writes `text`, one or more lines with or without the last newline.
void SayOnStderr(Severity severity, std::string_view text);

// `text` as written: each line ended by a newline, and led by its level when
// it goes to the journal.
std::string StderrText(Severity severity, std::string_view text, bool toJournal);
