#pragma once
// Runs one operation off the main thread and reports its outcome:
// finished(text) with the operation's text ("done" when it gives none), or
// error(text) with the failure's message. progress(percent) on the way.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

class QThread;

namespace cuivrane {

class ThreadJob : public QObject {
    Q_OBJECT
public:
    using Progress = std::function<void(int percent)>;
    using Job = std::function<std::optional<QString>(const Progress& progress)>;

    explicit ThreadJob(Job job, QObject* parent = nullptr);
    ~ThreadJob() override;
#ifndef Q_MOC_RUN
    // For an operation without progress, returning a text, an optional text or nothing.
    template <class F, std::enable_if_t<std::is_invocable_v<F>, int> = 0>
    explicit ThreadJob(F job, QObject* parent = nullptr)
        : ThreadJob(Job([job = std::move(job)](const Progress&) mutable -> std::optional<QString> {
                           if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                               job();
                               return std::nullopt;
                           } else {
                               return std::optional<QString>(job());
                           }
                       }),
                       parent) {}
#endif

    // Moves the worker to a new thread and runs it there. Connect to the
    // signals first. The thread quits after the outcome; worker and thread
    // then delete themselves. A parentless worker only.
    QThread* start();

public slots:
    void run();

signals:
    void progress(int percent);
    void finished(const QString& result);
    void error(const QString& message);

private:
    Job job_;
    bool ran_ = false;
};

}  // namespace cuivrane
