#pragma once
// JSON written on one line the way the AI prompts, recipe keys and stored
// texts expect it: ", " between elements, ": " after member names, members
// in their order, non-ASCII characters written as they are.
#include <QString>
#include <nlohmann/json.hpp>
#include <string>

namespace cuivrane {

std::string json_one_line(const nlohmann::ordered_json& value);
QString json_one_line_text(const nlohmann::ordered_json& value);

// Lengths and cuts in characters as a reader counts them (Unicode code
// points: an emoji counts one), never splitting a surrogate pair.
int code_point_count(const QString& text);
QString left_code_points(const QString& text, int count);

}  // namespace cuivrane
