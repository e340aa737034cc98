#pragma once
// The one HTTP client of the program (JSON requests, downloads). Every call
// runs on a network thread of its own, so a caller on the window's thread is
// blocked for at most its own time-out and no event is processed meanwhile
// (no re-entrance); worker threads call it the same way.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

class QObject;

namespace cuivrane::http {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Lets another thread end an exchange early (a page closing, a newer request
// replacing an older one): the blocked call returns at once, failed, and the
// connection is aborted. Cancelling is final; one token may serve several calls.
class CancelToken {
public:
    void cancel();
    bool cancelled() const;
    // Runs `action` on cancel (at once when already cancelled); the id removes it.
    int on_cancel(std::function<void()> action);
    void remove(int id);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    int next_id_ = 0;
    std::vector<std::pair<int, std::function<void()>>> actions_;
};

struct Request {
    QByteArray method = "GET";
    QUrl url;
    Headers headers;
    QByteArray body;
    int timeout_ms = 10000;           // per try, the whole exchange
    int tries = 1;                    // a try is repeated after no answer or a 5xx status
    int retry_delay_ms = 500;
    qint64 max_bytes = 20 * 1024 * 1024;  // larger answers are cut off and fail
    bool follow_redirects = true;     // never from https to http
    // Not empty: the body goes to this file instead of memory, written
    // atomically and only for a 2xx answer (an earlier file stays otherwise).
    QString save_to;
    // Bytes received and expected (-1 when unknown); called on the network thread.
    std::function<void(qint64 received, qint64 total)> progress;
    // Set: cancelling it ends the exchange (blocking calls only).
    std::shared_ptr<CancelToken> cancel;
};

struct Response {
    int status = 0;         // HTTP status of the last try; 0 when no answer came
    QByteArray body;        // empty when saved to a file
    Headers headers;
    QString error;          // transport failure (no answer, time-out, too large); empty otherwise
    bool timed_out = false;
    bool too_large = false;
    bool cancelled = false;
    int tries = 0;

    bool answered() const { return status > 0 && error.isEmpty(); }
    bool ok() const { return answered() && status >= 200 && status < 400; }
    QByteArray header(const QByteArray& name) const;  // case-insensitive, empty when absent
    // The body as JSON; throws HttpError when it is not JSON.
    nlohmann::json json() const;
};

class HttpError : public std::runtime_error {
public:
    HttpError(const std::string& what, int status) : std::runtime_error(what), status_(status) {}
    int status() const { return status_; }  // 0: no answer

private:
    int status_;
};

// True for http and https addresses with a host: the only ones the program
// fetches or opens. Anything else fails at once, without a try.
bool is_web_url(const QUrl& url);

// Starts the network thread and its manager without sending anything: the
// first exchange then does not wait for the network stack to load.
void warm_up();

// Ends every exchange under way (as failed) and refuses new ones for the
// rest of this application object's life; also runs when it is destroyed.
void shutdown();

// Blocking; callable from any thread except inside a progress callback.
// Needs an application object.
Response send(const Request& request);

Response get(const QUrl& url, int timeout_ms, const Headers& headers = {}, int tries = 1);
// JSON exchanges: throw HttpError on no answer, a status of 400 or more, or a
// body that is not JSON.
nlohmann::json get_json(const QUrl& url, int timeout_ms, const Headers& headers = {}, int tries = 1);
nlohmann::json post_json(const QUrl& url, const nlohmann::json& body, int timeout_ms, const Headers& headers = {},
                         int tries = 1);
// Saves the body to `path` (atomically, 2xx only); see Response for the outcome.
Response download(const QUrl& url, const QString& path, int timeout_ms, qint64 max_bytes,
                  const std::function<void(qint64, qint64)>& progress = {});

// Non-blocking: `done` runs later on the thread of `context`, and not at all
// when `context` is destroyed first.
void send_async(const Request& request, QObject* context, std::function<void(const Response&)> done);

// A short French description of a failed exchange, for logs and messages.
QString describe_failure(const Response& response);

}  // namespace cuivrane::http
