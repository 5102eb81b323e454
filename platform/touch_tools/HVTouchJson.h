#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

// Number fields of the touch records as the model mapper reads them: a
// number (or a text's leading number); 0 when the key is missing or holds
// anything else. Callable from any thread.
double hvTouchJsonDouble(const nlohmann::json& object, const char* key);
uint64_t hvTouchJsonUnsigned(const nlohmann::json& object, const char* key);
int64_t hvTouchJsonSigned(const nlohmann::json& object, const char* key);
