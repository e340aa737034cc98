#include "utils/json_parse.h"

namespace cuivrane {
namespace {

// Thrown from the parser's callback: the parser stops at once, having built
// at most kJsonMaxDepth levels.
struct TooDeep {};

template <class Json>
typename Json::parser_callback_t depth_guard() {
    return [](int depth, nlohmann::detail::parse_event_t event, Json&) {
        // `depth` counts the containers already open around the one starting.
        if ((event == nlohmann::detail::parse_event_t::object_start
             || event == nlohmann::detail::parse_event_t::array_start)
            && depth >= kJsonMaxDepth)
            throw TooDeep{};
        return true;
    };
}

template <class Json>
Json parse_checked(std::string_view text, bool allow_exceptions) {
    return Json::parse(text.data(), text.data() + text.size(), depth_guard<Json>(), allow_exceptions);
}

}  // namespace

template <class Json>
Json parse_json(std::string_view text) {
    try {
        return parse_checked<Json>(text, true);
    } catch (const TooDeep&) {
        throw Json::parse_error::create(
            101, std::size_t{0}, "imbrication de plus de " + std::to_string(kJsonMaxDepth) + " niveaux refusée", nullptr);
    }
}

template <class Json>
Json parse_json_or_discarded(std::string_view text) {
    try {
        return parse_checked<Json>(text, false);
    } catch (const TooDeep&) {
        return Json(nlohmann::detail::value_t::discarded);
    } catch (const std::exception&) {
        // Out of memory for a huge document: unreadable like any other.
        return Json(nlohmann::detail::value_t::discarded);
    }
}

template nlohmann::json parse_json<nlohmann::json>(std::string_view);
template nlohmann::ordered_json parse_json<nlohmann::ordered_json>(std::string_view);
template nlohmann::json parse_json_or_discarded<nlohmann::json>(std::string_view);
template nlohmann::ordered_json parse_json_or_discarded<nlohmann::ordered_json>(std::string_view);

}  // namespace cuivrane
