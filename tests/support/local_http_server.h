#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and a free port, running on a thread of
// its own (so code under test may block the test's thread while it answers).
// Routes map a method and a path to canned answers or handlers; every request
// is recorded. Stands in for the outside web services in tests.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVector>
#include <functional>
#include <memory>

class QThread;

namespace cuivrane::test {

class LocalHttpServer {
public:
    struct RecordedRequest {
        QByteArray method;
        QByteArray target;  // path and query, as sent
        QString path;       // decoded path without the query
        QUrl url;           // full address as seen by the server
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;  // case-insensitive
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray content_type = "text/plain; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delay_ms = 0;          // wait before answering
        bool drop = false;         // close the connection without any answer
        int chunk_delay_ms = 0;    // > 0: send the body in two halves, this far apart
        bool omit_length = false;  // no Content-Length: the body ends when the connection closes

        static Reply text(const QByteArray& body, int status = 200);
        static Reply json(const QByteArray& body, int status = 200);
        static Reply redirect(const QByteArray& location, int status = 302);
    };

    using Handler = std::function<Reply(const RecordedRequest&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    quint16 port() const;
    QString base_url() const;                 // "http://127.0.0.1:<port>"
    QUrl url(const QString& path_and_query) const;

    // Exact path (without the query); a method of "*" matches any method.
    void route(const QByteArray& method, const QString& path, const Reply& reply);
    void route(const QByteArray& method, const QString& path, Handler handler);
    // Successive answers; the last one repeats.
    void route_sequence(const QByteArray& method, const QString& path, const QVector<Reply>& replies);
    // Unrouted requests get this (404 "not found" by default).
    void set_fallback(const Reply& reply);

    QVector<RecordedRequest> requests() const;
    int request_count(const QString& path = QString()) const;  // empty: all paths
    // TCP connections accepted, with or without a request.
    int connection_count() const;
    void clear_records();

private:
    struct State;
    class Worker;
    std::shared_ptr<State> state_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    quint16 port_ = 0;
};

}  // namespace cuivrane::test
