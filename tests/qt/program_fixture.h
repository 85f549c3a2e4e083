#pragma once
// A whole program as the executable runs it, on offscreen Qt, with a settings
// directory of its own; settings can be stored before it starts.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/qt/program.h"

class ProgramTest : public testing::Test {
protected:
    ProgramTest();

    // Stores `value` under the key of the settings file, e.g. "Ports/COM1".
    void Store(const QString& key, const QString& value);
    QByteArray SettingsFile() const;
    // Starts the program and shows its window, active and ready for input.
    void Start();

    Program& program() { return *program_; }
    QtWindow& window() { return program_->window(); }

    // Presses a button of the window as the user does.
    void Click(std::string_view button);

    QTemporaryDir configDirectory_;
    std::unique_ptr<Program> program_;
};
