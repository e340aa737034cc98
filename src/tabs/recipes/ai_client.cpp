/*
 * Talks to the AI service for text and images. post_request builds a POST with the bearer key, a
 * single try, no redirects and a size cap. exchange refuses a disallowed base address, sends, then
 * turns a transport failure, a status of 300 or more, or an unreadable body into an AiError whose
 * text has the key masked. text_answer and request_image sit on top of exchange, and request_json
 * parses the text answer once more. The credentials helpers read the `ai` object into an AiConfig,
 * which every request checks through `available` before sending.
 */
#include "tabs/recipes/ai_client.h"

#include "tabs/data/sftp_credentials.h"
#include "utils/background_request.h"
#include "utils/http_client.h"
#include "base/install_config.h"
#include "utils/json_line.h"
#include "utils/json_parse.h"
#include "utils/log.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>
#include <atomic>

namespace cuivrane::ai {
namespace {

// Default time-outs, used whenever the overrides below are zero or negative. kMaxErrorChars caps
// how much of a parser message or raw body goes into an error text or the log.
constexpr int kTextTimeoutMs = 75000;
constexpr int kImageTimeoutMs = 120000;
constexpr int kMaxErrorChars = 2000;

// Overrides written by testing::set_timeouts_ms and read by every request; atomics, so a test may
// set them while a worker thread reads them.
std::atomic<int> g_text_timeout_ms{0};
std::atomic<int> g_image_timeout_ms{0};

// A member that is text, trimmed; anything else counts as missing (empty).
QString text_member(const Json& object, const char* key) {
    if (!object.is_object()) return QString();
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

// Turns an error field into text: null gives empty, a string is taken as is, and anything else
// becomes one-line JSON (a numeric code 429 gives "429").
QString scalar_text(const Json& value) {
    if (value.is_null()) return QString();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return json_one_line_text(value);
}

// Replaces every occurrence of the key with "sk-…". A key shorter than 4 characters, including an
// empty one, is left in place rather than masking every short match.
QString mask_key(QString text, const QString& key) {
    if (key.size() >= 4) text.replace(key, QStringLiteral("sk-…"));
    return text;
}

http::Request post_request(const QString& path, const AiConfig& cfg, const Json& body, int timeout_ms,
                           const StopToken* stop) {
    http::Request request;
    request.method = "POST";
    request.url = QUrl(openai_base_url() + path);
    request.headers = {{"Authorization", "Bearer " + cfg.key.toUtf8()}, {"Content-Type", "application/json"}};
    // The replace handler swaps invalid UTF-8 in the texts for U+FFFD instead of letting dump
    // throw.
    request.body = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    request.timeout_ms = timeout_ms;
    // One try only, so a slow or failing call is never sent twice.
    request.tries = 1;
    request.follow_redirects = false;  // the key never follows a redirect
    request.max_bytes = kMaxAnswerBytes;
    // Links the request to the stop token, so a stop can cancel it while it runs.
    if (stop) request.cancel = stop->http();
    return request;
}

// An answer of the service that does not read as JSON: the user gets one
// plain sentence with the status, the parser's detail goes to the log only.
Json parse_answer(const QByteArray& text, int status, const char* what, const QString& key) {
    // Callers use this both for the HTTP body and for the JSON text inside a text answer; `what`
    // names which of the two failed in the log.
    try {
        return parse_json<Json>(text);
    } catch (const Json::exception& e) {
        log::warning(mask_key(QStringLiteral("Service IA : %1 illisible (HTTP %2) : %3")
                                  .arg(QString::fromUtf8(what))
                                  .arg(status)
                                  .arg(left_code_points(QString::fromUtf8(e.what()), kMaxErrorChars)),
                              key));
        throw AiError(invalid_answer_message(status).toStdString());
    }
}

struct Answer {
    Json body;
    int status = 0;
};

// Sends and checks the exchange; returns the answer's body as JSON.
Answer exchange(const http::Request& request, const AiConfig& cfg, const StopToken* stop) {
    // The address is checked again right before sending, so no caller can reach http::send with
    // the key bound for a refused host.
    const QString refused = refuse_base_url(openai_base_url());
    if (!refused.isEmpty()) throw AiError(refused.toStdString());
    const http::Response response = http::send(request);
    // A stop asked for while the request ran wins over whatever the service answered.
    if (stop) check_stop(*stop);
    if (!response.answered()) throw AiError(mask_key(http::describe_failure(response), cfg.key).toStdString());
    // Redirects are not followed, so a 3xx is refused like an error.
    if (response.status >= 300)
        throw AiError(_openai_error_from_response(response.status, response.body, cfg.key).toStdString());
    // A successful but empty body gives {} rather than a parse error; the callers then report
    // their own "empty answer" message.
    if (response.body.trimmed().isEmpty()) return {Json::object(), response.status};
    return {parse_answer(response.body, response.status, "réponse", cfg.key), response.status};
}

// The answer text of one Responses call, with the status it came with.
struct TextAnswer {
    QString text;
    int status = 0;
};

// Checks the configuration and the stop token before any network use, and keeps the HTTP status so
// request_json can quote it if the text turns out not to be JSON.
TextAnswer text_answer(const AiConfig& cfg, const TextRequest& request, const StopToken* stop) {
    if (!cfg.available) throw AiError(request.missing_config_message.toStdString());
    if (stop) check_stop(*stop);
    const Answer answer = exchange(post_request(QStringLiteral("/v1/responses"), cfg,
                                                text_request_body(cfg, request), text_timeout_ms(), stop),
                                   cfg, stop);
    const QString text = extract_output_text(answer.body);
    // An answer with no output_text, or only blank ones, fails with the caller's own message.
    if (text.isEmpty()) throw AiError(request.empty_answer_message.toStdString());
    return {text, answer.status};
}

}  // namespace

// A file that already has `sftp` is returned unchanged. A flat file (host, port, username or
// password at the top) is moved under `sftp`, with defaults "" and port 22. Only `ai` is kept
// beside it, and only when it is an object; other top-level members are dropped. Anything else is
// returned as read.
Json normalise_credentials(const Json& file) {
    if (!file.is_object()) return Json::object();
    if (file.contains("sftp")) return file;
    const bool flat = file.contains("host") || file.contains("port") || file.contains("username") ||
                      file.contains("password");
    if (!flat) return file;
    Json sftp = Json::object();
    sftp["host"] = file.value("host", Json(""));
    sftp["port"] = file.value("port", Json(22));
    sftp["username"] = file.value("username", Json(""));
    sftp["password"] = file.value("password", Json(""));
    Json out = Json::object();
    out["sftp"] = sftp;
    const auto ai = file.find("ai");
    out["ai"] = (ai != file.end() && ai->is_object()) ? *ai : Json::object();
    return out;
}

Json _load_sftp_credentials_json() {
    QFile file(sftp_credentials_json_path());
    // A missing or unreadable file gives {}, as does malformed JSON below, so callers never see an
    // exception.
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray bytes = file.readAll();
    try {
        return normalise_credentials(parse_json<Json>(bytes));
    } catch (const Json::exception&) {
        return Json::object();
    }
}

AiConfig _get_openai_cfg(const Json& credentials) {
    AiConfig cfg;
    if (!credentials.is_object()) return cfg;
    const auto it = credentials.find("ai");
    if (it == credentials.end() || !it->is_object()) return cfg;
    const Json& ai = *it;
    cfg.key = text_member(ai, "openai_api_key");
    const QString model = text_member(ai, "openai_model");
    const QString image_model = text_member(ai, "openai_image_model");
    const QString image_size = text_member(ai, "openai_image_size");
    // Empty or non-text members keep the defaults of AiConfig.
    if (!model.isEmpty()) cfg.model = model;
    if (!image_model.isEmpty()) cfg.image_model = image_model;
    if (!image_size.isEmpty()) cfg.image_size = image_size;
    // Available only when provider reads "openai" in any case and the key is non-empty; model
    // fields are still filled when unavailable.
    cfg.available = text_member(ai, "provider").toLower() == QLatin1String("openai") && !cfg.key.isEmpty();
    return cfg;
}

QString language_code(const Settings& settings) {
    QString code;
    // Takes the first non-empty key in this order; "en-US" becomes "en_US".
    for (const char* key : {"language", "lang", "locale"}) {
        code = text_member(settings, key);
        if (!code.isEmpty()) break;
    }
    code.replace(QLatin1Char('-'), QLatin1Char('_'));
    return code.isEmpty() ? QStringLiteral("fr") : code;
}

QString short_language(const QString& code) {
    // "en_US" gives "en"; an empty or blank code falls back to "fr".
    const QString s = code.section(QLatin1Char('_'), 0, 0).trimmed().toLower();
    return s.isEmpty() ? QStringLiteral("fr") : s;
}

QString openai_base_url() {
    QString base = install_setting(QStringLiteral("openai_base_url"), QStringLiteral("https://api.openai.com")).trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

QString refuse_base_url(const QString& base) {
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (url.isValid() && !host.isEmpty()) {
        if (scheme == QLatin1String("https")) return QString();
        const QHostAddress address(host);
        const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                              (!address.isNull() && address.isLoopback());
        if (scheme == QLatin1String("http") && loopback) return QString();
    }
    return QStringLiteral("Adresse du service IA refusée (https exigé) : %1").arg(base);
}

QString invalid_answer_message(int status) {
    return QStringLiteral("Réponse invalide du service IA. (HTTP %1)").arg(status);
}

QString _openai_error_from_response(int status, const QByteArray& body, const QString& key) {
    const QString head = QStringLiteral("OpenAI %1").arg(status);
    QString text;
    bool parsed = false;
    Json json;
    if (!body.trimmed().isEmpty()) {
        try {
            json = parse_json<Json>(body);
            parsed = true;
        } catch (const Json::exception&) {
        }
    }
    // Three shapes: an `error` object gives "OpenAI 401 (type/code)\nmessage"; other JSON gives
    // the head and the JSON on one line; unreadable text gives the head and the raw body. Both of
    // the last two are cut to kMaxErrorChars.
    if (parsed && json.is_object() && json.contains("error") && json["error"].is_object()) {
        const Json& error = json["error"];
        const QString type = error.contains("type") ? scalar_text(error["type"]) : QString();
        const QString code = error.contains("code") ? scalar_text(error["code"]) : QString();
        const QString message = error.contains("message") ? scalar_text(error["message"]) : QString();
        text = QStringLiteral("%1 (%2/%3)\n%4").arg(head, type, code, message).trimmed();
    } else if (parsed) {
        text = (head + QLatin1Char('\n') + left_code_points(json_one_line_text(json), kMaxErrorChars)).trimmed();
    } else {
        text = (head + QLatin1Char('\n') + left_code_points(QString::fromUtf8(body), kMaxErrorChars)).trimmed();
    }
    return mask_key(text, key);
}

QString extract_output_text(const Json& body) {
    QStringList parts;
    if (!body.is_object()) return QString();
    const auto output = body.find("output");
    if (output == body.end() || !output->is_array()) return QString();
    // Items that are not messages and parts that are not output_text are skipped, so other items
    // the answer may carry never reach the text.
    for (const Json& item : *output) {
        if (!item.is_object() || text_member(item, "type") != QLatin1String("message")) continue;
        const auto content = item.find("content");
        if (content == item.end() || !content->is_array()) continue;
        for (const Json& part : *content) {
            if (!part.is_object() || text_member(part, "type") != QLatin1String("output_text")) continue;
            const auto text = part.find("text");
            if (text == part.end() || !text->is_string()) continue;
            const QString t = QString::fromStdString(text->get<std::string>());
            if (!t.isEmpty()) parts << t;
        }
    }
    return parts.join(QLatin1Char('\n')).trimmed();
}

Json text_request_body(const AiConfig& cfg, const TextRequest& request) {
    Json body = Json::object();
    body["model"] = cfg.model.toStdString();
    body["instructions"] = request.instructions.toStdString();
    Json message = Json::object();
    message["role"] = "user";
    message["content"] = request.prompt.toStdString();
    body["input"] = Json::array({message});
    // Asks for a JSON object as the answer only when json_answer is set; temperature is sent in
    // every case.
    if (request.json_answer) body["text"] = Json{{"format", Json{{"type", "json_object"}}}};
    body["temperature"] = request.temperature;
    return body;
}

QString request_text(const AiConfig& cfg, const TextRequest& request, const StopToken* stop) {
    return text_answer(cfg, request, stop).text;
}

Json request_json(const AiConfig& cfg, const TextRequest& request, const StopToken* stop) {
    // A copy is made so the caller's request is left unchanged while JSON mode is forced.
    TextRequest r = request;
    r.json_answer = true;
    const TextAnswer answer = text_answer(cfg, r, stop);
    // A text that does not parse fails with invalid_answer_message and the status of the HTTP
    // answer, which was itself a success.
    return parse_answer(answer.text.toUtf8(), answer.status, "texte JSON de la réponse", cfg.key);
}

QByteArray request_image(const AiConfig& cfg, const QString& prompt, const StopToken* stop) {
    if (!cfg.available) throw AiError("Erreur IA : configure la clé dans tabs/sftp_credentials.json");
    if (prompt.trimmed().isEmpty()) throw AiError("Erreur image : prompt vide");
    if (stop) check_stop(*stop);
    Json payload = Json::object();
    payload["model"] = cfg.image_model.toStdString();
    payload["prompt"] = prompt.toStdString();
    payload["size"] = cfg.image_size.toStdString();
    const Json body =
        exchange(post_request(QStringLiteral("/v1/images/generations"), cfg, payload, image_timeout_ms(), stop), cfg,
                 stop)
            .body;
    const auto data = body.is_object() ? body.find("data") : body.end();
    if (!body.is_object() || data == body.end() || !data->is_array() || data->empty())
        throw AiError("Erreur image : réponse vide");
    // Only the first entry of `data` is read.
    const QString b64 = text_member((*data)[0], "b64_json");
    if (b64.isEmpty()) throw AiError("Erreur image : b64_json manquant");
    // Aborts on any invalid Base64 character instead of skipping it; an empty decoded result is
    // also refused.
    const auto decoded = QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) throw AiError("Erreur image : image invalide");
    return decoded.decoded;
}

int text_timeout_ms() {
    // With no override or a zero one (set_timeouts_ms(0, 0)), this gives 75000.
    const int t = g_text_timeout_ms;
    return t > 0 ? t : kTextTimeoutMs;
}

int image_timeout_ms() {
    const int t = g_image_timeout_ms;
    return t > 0 ? t : kImageTimeoutMs;
}

namespace testing {
void set_timeouts_ms(int text_ms, int image_ms) {
    g_text_timeout_ms = text_ms;
    g_image_timeout_ms = image_ms;
}
}  // namespace testing

}  // namespace cuivrane::ai
