#pragma once
// Keeps the tooltip of the COM number box naming the device that the
// selected number opens, or why it opens none (a damaged settings file among
// the reasons), looked up afresh on hover, since adapters come and go.
class QComboBox;
class SettingsStore;

void KeepPortToolTip(QComboBox& portNumberBox, const SettingsStore& store);
