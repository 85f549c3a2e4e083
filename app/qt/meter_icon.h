#pragma once
#include <QIcon>

// The window's icon: a panel meter with a needle, 48 x 48, 32-bit colour.
QIcon MeterIcon();
