/*
 * Entry points that turn an in-place row edit into a meter write.
 */
#pragma once
#include "control/host.h"

void OnEditBegin(Host& host, int item);
void OnEditEnd(Host& host, int item);
void OnCurrentItemChanged(Host& host);
void OnListFocus(Host& host);
void ApplyPendingWrite(Host& host);
