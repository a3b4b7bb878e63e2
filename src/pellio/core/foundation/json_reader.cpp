#include "pellio/core/foundation/json_reader.h"

namespace pellio {

nlohmann::ordered_json parse_json_bounded(std::string_view text, int max_depth)
{
    using Json = nlohmann::ordered_json;
    // The callback sees the number of containers already open around the one that starts.
    const Json::parser_callback_t guard = [max_depth](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= max_depth) {
            throw JsonTooDeepError();
        }
        return true;
    };
    return Json::parse(text.begin(), text.end(), guard);
}

}  // namespace pellio
