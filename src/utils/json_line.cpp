/*
 * Writes nlohmann ordered_json values on one line by walking objects and arrays itself and leaving
 * member names and scalars to nlohmann's dump. That dump runs with no indent, ensure_ascii off and
 * the replace handler, so invalid UTF-8 becomes replacement characters instead of throwing. The
 * code-point helpers walk QString's UTF-16 units and take a high surrogate followed by a low one
 * as a single character.
 */
#include "utils/json_line.h"

namespace cuivrane {
namespace {

// Recursive: {"a": [1, 2]} comes out as {"a": [1, 2]}, members in their stored order; an empty
// object or array gives {} or [].
void write(const nlohmann::ordered_json& v, std::string& out) {
    using nlohmann::ordered_json;
    switch (v.type()) {
    case ordered_json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += ordered_json(it.key()).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            out += ": ";
            write(it.value(), out);
        }
        out += '}';
        break;
    }
    case ordered_json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : v) {
            if (!first) out += ", ";
            first = false;
            write(item, out);
        }
        out += ']';
        break;
    }
    default:
        out += v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
}

}  // namespace

std::string json_one_line(const nlohmann::ordered_json& value) {
    std::string out;
    write(value, out);
    return out;
}

QString json_one_line_text(const nlohmann::ordered_json& value) {
    return QString::fromStdString(json_one_line(value));
}

int code_point_count(const QString& text) {
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A lone surrogate counts as one character; "a😀" is three units and gives 2.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

QString left_code_points(const QString& text, int count) {
    if (count <= 0) return QString();
    int i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        // Steps over both units of a pair, so left_code_points("😀b", 1) keeps the whole emoji
        // rather than half of it.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++i;
    }
    return text.left(i);
}

}  // namespace cuivrane
