#pragma once
// The kitchen assistant's AI service: its configuration (the `ai` object of
// the operator's credentials file), text requests to the Responses interface,
// image requests to the Images interface, and the error texts the pages show.
//
// The key goes out only as the bearer token, only over https (plain http is
// accepted for a loopback address, where tests stand the service in), never
// along a redirect, and never into a message or the log.
#include "base/settings_manager.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace cuivrane {
class StopToken;
}

namespace cuivrane::ai {

using Json = nlohmann::ordered_json;

struct AiConfig {
    bool available = false;
    QString key;
    QString model = QStringLiteral("gpt-4o-mini");
    QString image_model = QStringLiteral("gpt-image-1");
    QString image_size = QStringLiteral("1024x1024");
};

// The whole credentials file (tabs/sftp_credentials.json beside the program)
// as one object, flat form brought to the nested one; {} when missing or unreadable.
Json _load_sftp_credentials_json();
// Normalisation of an already parsed file (the part above after reading).
Json normalise_credentials(const Json& file);
// Never throws: a missing or malformed `ai` member gives an unavailable configuration.
AiConfig _get_openai_cfg(const Json& credentials);

// Language of the answers: the first non-empty of `language`, `lang`,
// `locale`, "-" turned into "_"; "fr" when none.
QString language_code(const Settings& settings);
// The part before the first "_", lower-cased; "fr" when empty.
QString short_language(const QString& code);

// Installation setting `openai_base_url` (scheme and host, no trailing path).
QString openai_base_url();
// Empty when the key may be sent there; otherwise the French reason.
QString refuse_base_url(const QString& base);

// A refused request: the Part's error text, with the key (when it appears) masked.
QString _openai_error_from_response(int status, const QByteArray& body, const QString& key = QString());
// What the pages show for an answer that does not read as JSON (the body,
// or the JSON text a JSON request asked for); the parser's detail is logged.
QString invalid_answer_message(int status);
// The answer text of a Responses body: every non-empty "output_text" of every
// "message" item, joined by a newline, trimmed.
QString extract_output_text(const Json& body);

class AiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TextRequest {
    QString instructions;
    QString prompt;
    bool json_answer = false;
    double temperature = 0.5;
    // Messages of the caller (the sheets page words them differently).
    QString missing_config_message = QStringLiteral("Erreur IA : configure la clé dans tabs/sftp_credentials.json");
    QString empty_answer_message = QStringLiteral("Erreur IA : réponse vide (output_text introuvable)");
};

// The request body as sent (model, instructions, input, text format, temperature).
Json text_request_body(const AiConfig& cfg, const TextRequest& request);

// One Responses call, no retry. Returns the answer text (never empty).
// Throws AiError with the text to show, or StopRequested when `stop` was
// asked for before sending or while the request ran.
QString request_text(const AiConfig& cfg, const TextRequest& request, const StopToken* stop = nullptr);
// The same, answer parsed as JSON (key order kept); text that is not JSON
// fails with invalid_answer_message.
Json request_json(const AiConfig& cfg, const TextRequest& request, const StopToken* stop = nullptr);

// One Images call, no retry: the picture's bytes decoded from Base64 (the
// caller decodes the picture itself). Throws like request_text, with the
// image messages ("Erreur image : …").
QByteArray request_image(const AiConfig& cfg, const QString& prompt, const StopToken* stop = nullptr);

// Time-outs: 75 s for text, 120 s for images; bytes accepted per answer.
int text_timeout_ms();
int image_timeout_ms();
constexpr qint64 kMaxAnswerBytes = 32LL * 1024 * 1024;

namespace testing {
// Shorter time-outs for tests; 0 restores the defaults.
void set_timeouts_ms(int text_ms, int image_ms);
}  // namespace testing

}  // namespace cuivrane::ai

// Answers travel from a worker to the page inside a QVariant.
Q_DECLARE_METATYPE(cuivrane::ai::Json)
