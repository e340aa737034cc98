/*
 * Runs HTTP exchanges on one network thread, started on first use by engine_or_null and shared by
 * every caller. A Job carries a request, its response and the per-try state. A blocking caller
 * waits on the job's condition variable; an asynchronous caller is reached through a Notifier
 * signal queued to its context. On the network thread, Engine builds each try, streams the body
 * either into memory or into a QSaveFile, then on finish either schedules another try or calls
 * complete(), which publishes the result. Global thread and engine pointers sit behind one mutex.
 * shutdown_engine runs as a post routine: it ends the remaining jobs and refuses a new engine for
 * the same application object.
 */
#include "utils/http_client.h"

#include "utils/json_parse.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSslSocket>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace cuivrane::http {
namespace {

// Exists only to carry `done` from the network thread to the caller's context over a queued
// connection.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void done();
};

// Shared by the calling thread and the network thread through JobPtr. `finished` and `cancelled`
// are only touched under `mutex`. The caller reads `response` under that lock only after
// `finished` was set, so it sees the network thread's last writes.
struct Job {
    Request request;
    Response response;
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    // Asynchronous calls: the result handed to the caller's thread.
    std::unique_ptr<Notifier> notifier;
    std::shared_ptr<Response> async_result;
    // State of the current try, touched on the network thread only.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QSaveFile> file;
    // Bytes of the current try, summed over all chunks and compared against max_bytes.
    qint64 received = 0;
    bool timed_out = false;
    bool too_large = false;
    bool cancelled = false;  // under `mutex`: the caller stopped waiting
    QString write_error;
};
using JobPtr = std::shared_ptr<Job>;

bool is_success(int status) { return status >= 200 && status < 300; }

// Lives on the network thread; owns the access manager.
class Engine : public QObject {
public:
    // The job enters `active_` before its first try so that abort, shutdown and the retry timer
    // can tell whether it is still running; complete() removes it.
    void start(const JobPtr& job) {
        active_.insert(job);
        start_try(job);
    }

    // The caller gave up: the exchange ends now, without another try.
    void abort(const JobPtr& job) {
        // A job that already completed is no longer in `active_`, so a late abort does nothing.
        if (!active_.count(job)) return;
        // With tries at 0, the retry test in on_finished fails, so the abort ends the exchange
        // instead of scheduling a new try.
        job->request.tries = 0;
        // Aborting a live reply emits `finished`, so on_finished reports and completes the job.
        if (job->reply) {
            job->reply->abort();
        } else {  // waiting for its next try
            job->response.error = QStringLiteral("annulé");
            complete(job);
        }
    }

    // On the network thread, before it stops: nobody is left waiting.
    void shutdown() {
        // Iterates over a copy because complete() erases from `active_`.
        for (const JobPtr& job : std::set<JobPtr>(active_)) {
            if (job->reply) {
                // Disconnecting first keeps the aborted reply's `finished` from reaching
                // on_finished, which would otherwise complete the job a second time or retry it.
                job->reply->disconnect(this);
                job->reply->abort();
            }
            job->response.error = QStringLiteral("arrêt du programme");
            complete(job);
        }
        delete manager_;
        manager_ = nullptr;
    }

    QNetworkAccessManager* manager() {
        // Created lazily by start_try or warm_up, both running on the network thread, so the
        // manager is owned by and lives on that thread.
        if (!manager_) manager_ = new QNetworkAccessManager(this);
        return manager_;
    }

private:
    // Resets every per-try field so a retry starts clean; response.tries counts the tries made so
    // far.
    void start_try(const JobPtr& job) {
        const Request& req = job->request;
        ++job->response.tries;
        job->response.body.clear();
        job->received = 0;
        job->timed_out = job->too_large = false;
        job->write_error.clear();
        job->file.reset();

        QNetworkRequest request(req.url);
        // A default User-Agent is added only when the caller's headers lack one, compared
        // case-insensitively.
        bool has_agent = false;
        for (const auto& [name, value] : req.headers) {
            request.setRawHeader(name, value);
            has_agent = has_agent || name.compare("user-agent", Qt::CaseInsensitive) == 0;
        }
        if (!has_agent) request.setRawHeader("User-Agent", "Cuivrane");
        // The no-less-safe policy follows redirects but refuses https to http; the manual policy
        // hands the 3xx answer back as the response.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             req.follow_redirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);
        // A plain GET without a body uses get(); any other method, or a GET with a body, goes
        // through sendCustomRequest.
        QNetworkReply* reply = (req.method == "GET" && req.body.isEmpty())
                                   ? manager()->get(request)
                                   : manager()->sendCustomRequest(request, req.method, req.body);
        job->reply = reply;

        // Parented to the reply, so the timer dies with it. It bounds the whole try, not idle
        // time: with timeout_ms 10000 the reply is aborted after 10 s even while data still flows.
        // `timed_out` then makes on_finished report a time-out rather than the abort error.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, reply, [job, reply] {
            job->timed_out = true;
            reply->abort();
        });
        timer->start(req.timeout_ms);
        // Rejects an answer early from its declared Content-Length; consume() also checks the
        // actual byte count, for answers with no length or a wrong one.
        connect(reply, &QNetworkReply::metaDataChanged, this, [job, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > job->request.max_bytes) {
                job->too_large = true;
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, job, reply] { consume(job, reply); });
        // The progress callback runs on the network thread, not the caller's.
        if (req.progress)
            connect(reply, &QNetworkReply::downloadProgress, this,
                    [job](qint64 received, qint64 total) { job->request.progress(received, total); });
        connect(reply, &QNetworkReply::finished, this, [this, job, reply] { on_finished(job, reply); });
    }

    // Once a try is marked failed, further data is dropped. Bytes are counted whatever the status,
    // so an error page is limited too.
    void consume(const JobPtr& job, QNetworkReply* reply) {
        if (job->too_large || job->timed_out || !job->write_error.isEmpty()) return;
        const QByteArray chunk = reply->readAll();
        job->received += chunk.size();
        // The limit is checked before anything is stored, so the chunk that crosses max_bytes is
        // neither kept nor written.
        if (job->received > job->request.max_bytes) {
            job->too_large = true;
            reply->abort();
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a successful answer reaches the file; an error page stays in memory.
        if (!job->request.save_to.isEmpty() && is_success(status)) {
            // The file is opened only at the first chunk of a 2xx answer, so an error answer
            // leaves nothing on disk. QSaveFile keeps the data aside until commit().
            if (!job->file) {
                job->file = std::make_unique<QSaveFile>(job->request.save_to);
                if (!job->file->open(QIODevice::WriteOnly)) {
                    job->write_error = job->file->errorString();
                    reply->abort();
                    return;
                }
            }
            // A short write aborts the try; a non-empty write_error also rules out any retry.
            if (job->file->write(chunk) != chunk.size()) {
                job->write_error = job->file->errorString();
                reply->abort();
            }
        } else {
            job->response.body.append(chunk);
        }
    }

    void on_finished(const JobPtr& job, QNetworkReply* reply) {
        // Reads what is left when the reply is still readable, then fills the response. The error
        // precedence is time-out, too large, write failure, then a transport error only when no
        // HTTP status arrived. An answer with a status, such as a 404, keeps `error` empty and
        // leaves the status for the caller to judge.
        if (reply->error() == QNetworkReply::NoError || reply->isReadable()) consume(job, reply);
        Response& r = job->response;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.headers = reply->rawHeaderPairs();
        r.timed_out = job->timed_out;
        r.too_large = job->too_large;
        r.error.clear();
        if (job->timed_out)
            r.error = QStringLiteral("délai dépassé (%1 ms)").arg(job->request.timeout_ms);
        else if (job->too_large)
            r.error = QStringLiteral("réponse trop volumineuse (plus de %1 octets)").arg(job->request.max_bytes);
        else if (!job->write_error.isEmpty())
            r.error = QStringLiteral("écriture impossible : ") + job->write_error;
        else if (reply->error() != QNetworkReply::NoError && r.status == 0)
            r.error = reply->errorString();
        reply->deleteLater();
        // A null reply marks the job as waiting between tries, which abort() relies on.
        job->reply = nullptr;

        const bool no_answer = r.status == 0 || !r.error.isEmpty();
        // With tries 3 and a first answer of 503, r.tries is 1, which is below 3, so another try
        // follows after retry_delay_ms. A 4xx status, an oversized answer or a write failure is
        // never retried.
        const bool retry = r.tries < job->request.tries && !job->too_large && job->write_error.isEmpty()
                           && (no_answer || r.status >= 500);
        if (retry) {
            // Discards the partial file so the next try opens a fresh QSaveFile.
            if (job->file) job->file->cancelWriting();
            job->file.reset();
            QTimer::singleShot(job->request.retry_delay_ms, this, [this, job] {
                // The job may have been aborted or shut down during the delay, so the new try
                // starts only if it is still active.
                if (active_.count(job)) start_try(job);
            });
            return;
        }
        finish_file(job);
        complete(job);
    }

    // Commits the file only for an error-free 2xx answer; otherwise writing is cancelled and any
    // earlier file at save_to stays as it was. A failed open or commit becomes the response error.
    void finish_file(const JobPtr& job) {
        Response& r = job->response;
        if (job->request.save_to.isEmpty()) return;
        if (r.error.isEmpty() && is_success(r.status)) {
            if (!job->file) {  // an empty body still makes a file
                job->file = std::make_unique<QSaveFile>(job->request.save_to);
                if (!job->file->open(QIODevice::WriteOnly))
                    r.error = QStringLiteral("écriture impossible : ") + job->file->errorString();
            }
            if (r.error.isEmpty() && !job->file->commit())
                r.error = QStringLiteral("écriture impossible : ") + job->file->errorString();
        } else if (job->file) {
            job->file->cancelWriting();
        }
        job->file.reset();
    }

    void complete(const JobPtr& job) {
        // The asynchronous copy is taken before the waiter is woken or the signal is emitted, so
        // both readers see the final response.
        if (job->async_result) *job->async_result = job->response;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->finished = true;
        }
        job->cv.notify_all();
        if (job->notifier) emit job->notifier->done();
        active_.erase(job);
    }

    QNetworkAccessManager* manager_ = nullptr;
    std::set<JobPtr> active_;
};

// Process-wide state shared by every caller thread, guarded by `mutex`.
struct Global {
    std::mutex mutex;
    QThread* thread = nullptr;
    Engine* engine = nullptr;
    // Cleared by shutdown_engine so that a later application object registers the post routine
    // again.
    bool post_routine = false;
    // The application whose network thread was stopped: no new one for it.
    const QCoreApplication* closed_for = nullptr;
};

Global& global() {
    // Allocated once and never freed, so it stays usable from the post routine whatever the order
    // of static destruction.
    static Global* g = new Global;
    return *g;
}

// Runs when the application object goes away: the network thread stops with it.
void shutdown_engine() {
    // The pointers are taken and cleared under the lock, which is then released before waiting on
    // the network thread.
    Global& g = global();
    QThread* thread;
    Engine* engine;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        thread = g.thread;
        engine = g.engine;
        g.thread = nullptr;
        g.engine = nullptr;
        g.post_routine = false;
        g.closed_for = QCoreApplication::instance();
    }
    if (!engine) return;
    // Runs on the network thread and returns only after every job there has been completed, so no
    // caller is left blocked.
    QMetaObject::invokeMethod(engine, [engine] { engine->shutdown(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    // Waits up to 5 s for the thread's event loop to end before deleting the engine and the
    // thread.
    thread->wait(5000);
    delete engine;
    delete thread;
}

// Returns the running engine or starts one. It fails, with the reason in `error`, when there is no
// application object or when this application object was already shut down.
Engine* engine_or_null(QString* error) {
    Global& g = global();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.engine) return g.engine;
    if (!QCoreApplication::instance()) {
        *error = QStringLiteral("pas d'objet application");
        return nullptr;
    }
    if (g.closed_for == QCoreApplication::instance()) {
        *error = QStringLiteral("arrêt du programme");
        return nullptr;
    }
    // The engine is created here and then moved, so its queued lambdas and timers run on the
    // network thread.
    g.thread = new QThread;
    g.thread->setObjectName(QStringLiteral("cuivrane-http"));
    g.engine = new Engine;
    g.engine->moveToThread(g.thread);
    g.thread->start();
    if (!g.post_routine) {
        qAddPostRoutine(shutdown_engine);
        g.post_routine = true;
    }
    return g.engine;
}

// Clamps the request: tries 0 becomes 1, timeout_ms 0 becomes 1, and a negative retry delay
// becomes 0.
JobPtr make_job(const Request& request) {
    auto job = std::make_shared<Job>();
    job->request = request;
    job->request.tries = std::max(1, request.tries);
    job->request.timeout_ms = std::max(1, request.timeout_ms);
    job->request.retry_delay_ms = std::max(0, request.retry_delay_ms);
    return job;
}

// A response with status 0 and a message, for failures that happen before any try.
Response failed(const QString& error) {
    Response r;
    r.error = error;
    return r;
}

nlohmann::json checked_json(const Response& r) {
    // No answer or a status of 400 or more throws with describe_failure's text; a 3xx answer goes
    // on to JSON parsing.
    if (!r.answered() || r.status >= 400) throw HttpError(describe_failure(r).toStdString(), r.status);
    return r.json();
}

}  // namespace

void CancelToken::cancel() {
    // Actions are swapped out under the lock and run after it is released, so an action may call
    // back into the token. The early return makes each action run at most once.
    std::vector<std::pair<int, std::function<void()>>> actions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        actions.swap(actions_);
    }
    for (auto& [id, action] : actions) action();
}

bool CancelToken::cancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

// Ids start at 1. A return of 0 means the action already ran; removing 0 or -1 matches nothing.
int CancelToken::on_cancel(std::function<void()> action) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!cancelled_) {
            actions_.emplace_back(++next_id_, std::move(action));
            return next_id_;
        }
    }
    action();
    return 0;
}

void CancelToken::remove(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [id](const auto& a) { return a.first == id; }),
                   actions_.end());
}

QByteArray Response::header(const QByteArray& name) const {
    // The first matching header wins.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

nlohmann::json Response::json() const {
    // A parse failure becomes an HttpError that keeps the response status.
    try {
        return parse_json(body);
    } catch (const nlohmann::json::exception&) {
        throw HttpError("réponse JSON invalide", status);
    }
}

bool is_web_url(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

namespace {
Response cancelled_response() {
    Response r = failed(QStringLiteral("annulé"));
    r.cancelled = true;
    return r;
}

void abort_on_network_thread(const JobPtr& job) {
    // After shutdown there is no engine and nothing to abort.
    Global& g = global();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (Engine* engine = g.engine)
        QMetaObject::invokeMethod(engine, [engine, job] { engine->abort(job); }, Qt::QueuedConnection);
}

QString refused_address(const QUrl& url) {
    // User info and the query are removed from the address shown in the message.
    return QStringLiteral("adresse refusée (seuls http et https sont permis) : %1")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}
}  // namespace

// Queues the set-up on the network thread and returns without waiting for it.
void warm_up() {
    QString error;
    if (Engine* engine = engine_or_null(&error))
        QMetaObject::invokeMethod(engine, [engine] {
            engine->manager();
            QSslSocket::supportsSsl();  // loads the TLS library and the system certificates
        });
}

void shutdown() { shutdown_engine(); }

// Checks run in order: address, engine, not on the network thread itself (it would wait on its own
// work), token already cancelled.
Response send(const Request& request) {
    if (!is_web_url(request.url)) return failed(refused_address(request.url));
    QString error;
    Engine* engine = engine_or_null(&error);
    if (!engine) return failed(error);
    if (QThread::currentThread() == engine->thread())
        return failed(QStringLiteral("appel depuis le fil réseau lui-même"));
    if (request.cancel && request.cancel->cancelled()) return cancelled_response();
    JobPtr job = make_job(request);
    // Start is queued before the cancel hook exists, so any abort the hook queues arrives after it
    // on the network thread.
    QMetaObject::invokeMethod(engine, [engine, job] { engine->start(job); }, Qt::QueuedConnection);
    int cancel_id = -1;
    // The hook wakes the waiter at once, without waiting for the network thread to abort.
    if (request.cancel)
        cancel_id = request.cancel->on_cancel([job] {
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                job->cancelled = true;
            }
            job->cv.notify_all();
            abort_on_network_thread(job);
        });
    // The network thread ends every try on its own timer; this bound only
    // guards against a network thread that no longer runs.
    const Request& r = job->request;
    // With tries 3, timeout 10000 and delay 500, the bound is 3 × 10500 + 2000 = 33500 ms.
    const auto bound = std::chrono::milliseconds(qint64(r.tries) * (r.timeout_ms + r.retry_delay_ms) + 2000);
    std::unique_lock<std::mutex> lock(job->mutex);
    const bool ended = job->cv.wait_for(lock, bound, [&job] { return job->finished || job->cancelled; });
    // Whoever cancelled gets "annulé", even when the abort completed the exchange first.
    const bool was_cancelled = job->cancelled;
    Response response = job->response;
    lock.unlock();
    // Removing the hook keeps a later cancel of a shared token from acting on this finished job.
    if (request.cancel) request.cancel->remove(cancel_id);
    if (was_cancelled) return cancelled_response();
    // The wait ran out without an answer from the network thread; the job is left to it, and the
    // caller gets a time-out.
    if (!ended) {
        Response late = failed(QStringLiteral("délai dépassé (%1 ms)").arg(r.timeout_ms));
        late.timed_out = true;
        return late;
    }
    return response;
}

// Failures found before any try are still delivered through a queued call, never from inside
// send_async.
void send_async(const Request& request, QObject* context, std::function<void(const Response&)> done) {
    QString error;
    Engine* engine = engine_or_null(&error);
    auto result = std::make_shared<Response>();
    // The comma expression clears `engine` and sets the refusal message in one statement.
    if (!is_web_url(request.url)) engine = nullptr, error = refused_address(request.url);
    if (!engine) {
        *result = failed(error);
        QMetaObject::invokeMethod(context, [result, done] { done(*result); }, Qt::QueuedConnection);
        return;
    }
    JobPtr job = make_job(request);
    job->async_result = result;
    // Created on the caller's thread and then moved, so it emits `done` from the network thread.
    job->notifier = std::make_unique<Notifier>();
    // A queued connection to `context` is dropped safely when `context` dies.
    QObject::connect(job->notifier.get(), &Notifier::done, context, [result, done] { done(*result); },
                     Qt::QueuedConnection);
    job->notifier->moveToThread(engine->thread());
    QMetaObject::invokeMethod(engine, [engine, job] { engine->start(job); }, Qt::QueuedConnection);
}

// Every other request field keeps its default.
Response get(const QUrl& url, int timeout_ms, const Headers& headers, int tries) {
    Request request;
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.headers = headers;
    request.tries = tries;
    return send(request);
}

nlohmann::json get_json(const QUrl& url, int timeout_ms, const Headers& headers, int tries) {
    Headers with_accept = headers;
    // Accept is appended after the caller's headers.
    with_accept.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    return checked_json(get(url, timeout_ms, with_accept, tries));
}

nlohmann::json post_json(const QUrl& url, const nlohmann::json& body, int timeout_ms, const Headers& headers,
                         int tries) {
    Request request;
    request.method = "POST";
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.tries = tries;
    request.headers = headers;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    request.body = QByteArray::fromStdString(body.dump());
    return checked_json(send(request));
}

// A download makes a single try.
Response download(const QUrl& url, const QString& path, int timeout_ms, qint64 max_bytes,
                  const std::function<void(qint64, qint64)>& progress) {
    Request request;
    request.url = url;
    request.timeout_ms = timeout_ms;
    request.max_bytes = max_bytes;
    request.save_to = path;
    request.progress = progress;
    return send(request);
}

// `error` is checked first, then a missing status, then a status of 400 or more; success and 3xx
// give an empty string.
QString describe_failure(const Response& r) {
    if (!r.error.isEmpty()) return QStringLiteral("Erreur réseau : ") + r.error;
    if (r.status == 0) return QStringLiteral("Erreur réseau : pas de réponse");
    if (r.status >= 400) return QStringLiteral("Réponse HTTP %1").arg(r.status);
    return QString();
}

}  // namespace cuivrane::http

#include "http_client.moc"
