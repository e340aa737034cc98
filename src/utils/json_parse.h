#pragma once
// The one way this program reads JSON text: files that arrive by
// synchronisation or restore and answers of outside services alike.
//
// nlohmann's parser itself does not recurse, but writing, comparing or
// walking a value does: a document nested a few hundred thousand levels deep
// would end the process the first time it is saved. Nesting deeper than
// kJsonMaxDepth levels is therefore refused while parsing, before any of it
// is built, as text that is not JSON.
#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cuivrane {

// Levels of arrays and objects one inside the other ("[[1]]" is 2 levels).
inline constexpr int kJsonMaxDepth = 512;

// Like Json::parse(text): throws nlohmann's parse_error (a Json::exception)
// for text that is not JSON or nests deeper than kJsonMaxDepth levels.
template <class Json = nlohmann::json>
Json parse_json(std::string_view text);

// Like Json::parse(text, nullptr, false): a discarded value (is_discarded())
// for text that is not JSON or nests too deep. Never throws.
template <class Json = nlohmann::json>
Json parse_json_or_discarded(std::string_view text);

inline std::string_view json_text_view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

template <class Json = nlohmann::json>
Json parse_json(const QByteArray& bytes) {
    return parse_json<Json>(json_text_view(bytes));
}
template <class Json = nlohmann::json>
Json parse_json_or_discarded(const QByteArray& bytes) {
    return parse_json_or_discarded<Json>(json_text_view(bytes));
}
// Without these, a std::string would be ambiguous between the two forms above.
template <class Json = nlohmann::json>
Json parse_json(const std::string& text) {
    return parse_json<Json>(std::string_view(text));
}
template <class Json = nlohmann::json>
Json parse_json_or_discarded(const std::string& text) {
    return parse_json_or_discarded<Json>(std::string_view(text));
}

// Built once, in json_parse.cpp, for the two kinds of values the program uses.
extern template nlohmann::json parse_json<nlohmann::json>(std::string_view);
extern template nlohmann::ordered_json parse_json<nlohmann::ordered_json>(std::string_view);
extern template nlohmann::json parse_json_or_discarded<nlohmann::json>(std::string_view);
extern template nlohmann::ordered_json parse_json_or_discarded<nlohmann::ordered_json>(std::string_view);

}  // namespace cuivrane
