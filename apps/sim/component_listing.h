#pragma once

#include <nlohmann/json.hpp>

namespace qv::sim {

// Every component type a scene file may name, with its fields and operations, as the classes
// declare them in their bind(): what a content check or an editor needs to know of the code.
//   {"components": [{"name": "Coin", "fields": [{"name": "coinValue", "type": "int"}, ...],
//                    "operations": [{"name": "Collect", "argument": "none"}, ...]}, ...],
//    "objectOperations": [{"name": "SetActive", "argument": "bool"}, ...],
//    "commonFields": [{"name": "enabled", "type": "bool"}]}
nlohmann::json list_components();

}  // namespace qv::sim
