#pragma once
// The files the broker connection takes: the password file and the CA
// certificate, read here and judged by control/mqtt_problems.h.
#include <string>

#include "control/publish_addresses.h"

// The login from the first line of the password file at `path`; false, with
// what is wrong in plain words in `problem`, when it cannot serve.
bool ReadPasswordFile(const std::string& path, BrokerLogin& login, std::string& problem);

// False, with what is wrong in `problem`, when the CA file at `path` cannot
// serve; true when it can, or when none is named.
bool CheckCaFile(const std::string& path, std::string& problem);
