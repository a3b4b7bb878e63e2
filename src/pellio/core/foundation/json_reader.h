#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace pellio {

// Deeper nesting than this is refused when reading JSON from a file or a server. Copying, printing
// and comparing a value recurse once per level, so an unbounded depth is a stack overflow waiting
// for the next copy; no real settings file or update answer comes near this.
constexpr int MAX_JSON_DEPTH = 256;

// JSON nested deeper than the limit.
class JsonTooDeepError : public std::runtime_error {
public:
    JsonTooDeepError() : std::runtime_error("JSON nested too deeply") {}
};

// Parses `text` as one JSON value whose arrays and objects nest at most `max_depth` levels (a
// scalar is level 0, "[]" level 1). Throws nlohmann's parse error for text that is not JSON and
// JsonTooDeepError for deeper nesting; the parser itself keeps its stack on the heap, so reading
// stops at the limit without ever recursing.
nlohmann::ordered_json parse_json_bounded(std::string_view text, int max_depth = MAX_JSON_DEPTH);

}  // namespace pellio
