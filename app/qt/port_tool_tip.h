#pragma once
// Keeps the tooltip of the COM number box naming the device that the
// selected number opens, looked up afresh on hover, since adapters come and go.
class QComboBox;
class SettingsStore;

void KeepPortToolTip(QComboBox& portNumberBox, const SettingsStore& store);
