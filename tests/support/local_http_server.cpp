/*
 * Serves HTTP on the loopback address from a thread of its own. Worker lives on that thread and
 * owns the listening and connected sockets, while the test's thread adds routes and reads records.
 * State, shared through a shared_ptr and guarded by its mutex, is all the two threads touch.
 * Worker buffers a socket's bytes until a request is complete, asks State::answer for a Reply,
 * then writes it at once or after timers and closes the connection. The constructor blocks until
 * Worker listens and hands the port into State.
 */
#include "support/local_http_server.h"

#include <QHash>
#include <algorithm>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace cuivrane::test {

// The only data shared by the test's thread and the server thread. Every field is read or written
// under mutex, which is mutable so that const readers can lock it.
struct LocalHttpServer::State {
    mutable QMutex mutex;
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
        QVector<Reply> sequence;
        int served = 0;
    };
    QVector<Route> routes;
    Reply fallback = Reply::text("not found", 404);
    QVector<RecordedRequest> requests;
    int connections = 0;
    quint16 port = 0;

    // Records the request before routing, so unrouted requests are recorded too. With a two-reply
    // sequence, served 0 gives reply 0, served 1 gives reply 1, and served 2 gives min(2, 1),
    // which is reply 1 again.
    Reply answer(const RecordedRequest& request) {
        Handler handler;
        Reply reply;
        {
            QMutexLocker lock(&mutex);
            requests.append(request);
            Route* match = nullptr;
            // Later routes override earlier ones for the same method and path.
            for (int i = routes.size() - 1; i >= 0 && !match; --i)
                if ((routes[i].method == "*" || routes[i].method == request.method) && routes[i].path == request.path)
                    match = &routes[i];
            if (!match) return fallback;
            if (match->handler) {
                // Copied under the lock so that the call below does not go through match, which a
                // route added meanwhile could leave dangling when routes grows.
                handler = match->handler;
            } else {
                reply = match->sequence.value(std::min(match->served, int(match->sequence.size()) - 1));
                ++match->served;
                return reply;
            }
        }
        return handler(request);  // outside the lock: a handler may read the records
    }
};

namespace {

QByteArray reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

class LocalHttpServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Runs on the server thread, so the listening socket and every accepted socket live there.
    // Port 0 lets the system choose a free port, and 0 comes back on failure.
    quint16 listen() {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                {
                    QMutexLocker lock(&state_->mutex);
                    ++state_->connections;
                }
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_data(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_->serverPort();
    }

    void stop() {
        if (server_) server_->close();
        const auto sockets = findChildren<QTcpSocket*>();
        for (QTcpSocket* socket : sockets) socket->abort();
    }

private:
    void on_data(QTcpSocket* socket) {
        // Bytes pile up per socket until the blank line ends the headers and the body is complete,
        // since readyRead may deliver a request in many pieces.
        QByteArray& buffer = buffers_[socket];
        buffer.append(socket->readAll());
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        RecordedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qint64 length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        // Header lines split on '\n' keep their '\r', which trimmed() removes. For "POST /x?a=1
        // HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", end is 39, the body starts at 43, and the
        // request is handled once 48 bytes are in.
        if (buffer.size() < end + 4 + length) return;  // body not complete yet
        request.body = buffer.mid(end + 4, int(length));
        buffers_.remove(socket);
        // QUrl decodes the target against the server's own address, so path is the decoded path
        // without the query; for example, target /x?a=1 gives path /x.
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(state_->port) + QString::fromUtf8(request.target));
        request.path = request.url.path();
        const Reply reply = state_->answer(request);
        // A client disconnect may delete the socket before a delayed answer is due. The guard then
        // skips the write, and the timer's context object drops the call if the worker goes first.
        QPointer<QTcpSocket> guarded(socket);
        auto respond = [guarded, reply, this] {
            if (guarded) write_reply(guarded, reply);
        };
        if (reply.delay_ms > 0)
            QTimer::singleShot(reply.delay_ms, this, respond);
        else
            respond();
    }

    void write_reply(QTcpSocket* socket, const Reply& reply) {
        if (reply.drop) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
        if (!reply.content_type.isEmpty()) head += "Content-Type: " + reply.content_type + "\r\n";
        if (!reply.omit_length) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (reply.chunk_delay_ms <= 0) {
            socket->write(head + reply.body);
            // disconnectFromHost() waits for pending bytes to be written before closing, so
            // Connection: close holds and each connection carries one exchange.
            socket->disconnectFromHost();
            return;
        }
        // For example, a 5-byte body sends 2 bytes with the head and the remaining 3 after
        // chunk_delay_ms; an odd byte goes to the second half.
        const int half = reply.body.size() / 2;
        socket->write(head + reply.body.left(half));
        QPointer<QTcpSocket> guarded(socket);
        const QByteArray rest = reply.body.mid(half);
        QTimer::singleShot(reply.chunk_delay_ms, this, [guarded, rest] {
            if (!guarded) return;
            guarded->write(rest);
            guarded->disconnectFromHost();
        });
    }

    std::shared_ptr<State> state_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// Returns the first header of that name. An absent header and an empty value both give an empty
// array.
QByteArray LocalHttpServer::RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return QByteArray();
}

LocalHttpServer::Reply LocalHttpServer::Reply::text(const QByteArray& body, int status) {
    Reply r;
    r.status = status;
    r.body = body;
    return r;
}

LocalHttpServer::Reply LocalHttpServer::Reply::json(const QByteArray& body, int status) {
    Reply r = text(body, status);
    r.content_type = "application/json";
    return r;
}

LocalHttpServer::Reply LocalHttpServer::Reply::redirect(const QByteArray& location, int status) {
    Reply r = text(QByteArray(), status);
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

LocalHttpServer::LocalHttpServer() : state_(std::make_shared<State>()) {
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("local-http-server"));
    worker_ = new Worker(state_);
    worker_->moveToThread(thread_);
    thread_->start();
    // Blocks until listen() has run on the server thread, so port_ is set when this returns. The
    // thread must be started first, or the queued call would never run.
    QMetaObject::invokeMethod(worker_, [this] { port_ = worker_->listen(); }, Qt::BlockingQueuedConnection);
    if (port_ == 0) qFatal("local HTTP server: cannot listen on 127.0.0.1");
    QMutexLocker lock(&state_->mutex);
    state_->port = port_;
}

LocalHttpServer::~LocalHttpServer() {
    // stop() runs on the server thread, which owns the sockets. The call waits until listening has
    // stopped and open sockets are aborted.
    QMetaObject::invokeMethod(worker_, [this] { worker_->stop(); }, Qt::BlockingQueuedConnection);
    QObject::connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->quit();
    thread_->wait();  // the worker is deleted on its own thread as it finishes
    delete thread_;
}

quint16 LocalHttpServer::port() const { return port_; }

QString LocalHttpServer::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QUrl LocalHttpServer::url(const QString& path_and_query) const { return QUrl(base_url() + path_and_query); }

void LocalHttpServer::route(const QByteArray& method, const QString& path, const Reply& reply) {
    // A single reply is a one-item sequence, so it is given for every request.
    route_sequence(method, path, {reply});
}

void LocalHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
    QMutexLocker lock(&state_->mutex);
    state_->routes.append({method, path, std::move(handler), {}, 0});
}

void LocalHttpServer::route_sequence(const QByteArray& method, const QString& path, const QVector<Reply>& replies) {
    QMutexLocker lock(&state_->mutex);
    // An empty list becomes one default Reply: status 200, empty body, text content type.
    state_->routes.append({method, path, Handler(), replies.isEmpty() ? QVector<Reply>{Reply()} : replies, 0});
}

void LocalHttpServer::set_fallback(const Reply& reply) {
    QMutexLocker lock(&state_->mutex);
    state_->fallback = reply;
}

QVector<LocalHttpServer::RecordedRequest> LocalHttpServer::requests() const {
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

int LocalHttpServer::request_count(const QString& path) const {
    QMutexLocker lock(&state_->mutex);
    if (path.isEmpty()) return state_->requests.size();
    return int(std::count_if(state_->requests.begin(), state_->requests.end(),
                             [&path](const RecordedRequest& r) { return r.path == path; }));
}

int LocalHttpServer::connection_count() const {
    QMutexLocker lock(&state_->mutex);
    return state_->connections;
}

void LocalHttpServer::clear_records() {
    QMutexLocker lock(&state_->mutex);
    state_->requests.clear();
    state_->connections = 0;
}

}  // namespace cuivrane::test
