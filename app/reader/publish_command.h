#pragma once
// `qavn_meter publish`: polls like watch and sends every reading to the sinks named.
#include "app/reader/commands.h"
#include "app/reader/publish_config.h"

// Runs until a stop request; 3 when a sink or the port cannot be set up at the start.
int RunPublish(const LineOptions& line, const PublishOptions& options);
