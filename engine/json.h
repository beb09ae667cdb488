#pragma once

#include <nlohmann/json.hpp>

// Records keep their key order and keep 7.0 apart from 7, as request bodies and shown texts need.
using Json = nlohmann::ordered_json;
