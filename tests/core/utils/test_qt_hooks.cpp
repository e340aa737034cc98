// Optional hooks found by name: methods with and without results, queued
// calls across threads, properties and signals; missing ones are skipped.
#include "utils/qt_hooks.h"

#include <QThread>
#include <QtTest>
#include <atomic>

using namespace cuivrane;

// Target for the hooks, covering invokables with bool, QString, QVariant and void results, one
// that throws, a slot, two signals and a read-only object property.
class HookTarget : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* partner READ partner)
public:
    QObject* partner() const { return partner_; }
    QObject* partner_ = nullptr;
    QStringList calls;
    // Atomic because the slot writes it in the worker thread while the test thread polls it.
    std::atomic<QThread*> ran_in{nullptr};

    Q_INVOKABLE bool is_ready() const { return true; }
    Q_INVOKABLE QString seconds() const { return QStringLiteral("300"); }
    Q_INVOKABLE QVariant anything() const { return 42; }
    Q_INVOKABLE void logout(const QString& reason, bool silent) {
        calls << QStringLiteral("logout(%1,%2)").arg(reason, silent ? "true" : "false");
    }
    // Lets the test check that an exception from an invoked method comes out of hooks::call.
    Q_INVOKABLE void fail() { throw std::runtime_error("hook failed"); }
public slots:
    void slot_in_thread() { ran_in = QThread::currentThread(); }
signals:
    void done();
    void progress(int value);
};

class QtHooksTest : public QObject {
    Q_OBJECT
private slots:
    void calls_return_values_and_arguments() {
        HookTarget target;
        QCOMPARE(hooks::call(&target, "is_ready")->toBool(), true);
        // The QString "300" becomes 300 through QVariant::toInt.
        QCOMPARE(hooks::call(&target, "seconds")->toInt(), 300);
        QCOMPARE(hooks::call(&target, "anything")->toInt(), 42);
        // A void method still gives an engaged result, but its QVariant is invalid. The empty
        // QString is passed through as the first argument.
        QVERIFY(!hooks::call(&target, "logout", {QString(), true})->isValid());  // void
        QCOMPARE(target.calls, QStringList{"logout(,true)"});
    }

    void missing_hooks_are_skipped() {
        HookTarget target;
        // Each lookup failure gives an empty result rather than throwing: an unknown name, a wrong
        // argument count or a null target.
        QVERIFY(!hooks::call(&target, "no_such_method"));
        QVERIFY(!hooks::call(&target, "logout"));  // wrong number of arguments
        QVERIFY(!hooks::call(nullptr, "is_ready"));
        QVERIFY(!hooks::queue(&target, "no_such_slot"));
        // has_method matches on the argument count, so logout is found only with 2.
        QVERIFY(!hooks::has_method(&target, "logout", 1));
        QVERIFY(hooks::has_method(&target, "logout", 2));
        QVERIFY(!hooks::has_signal(&target, "missing()"));
        QVERIFY(!hooks::connect_signal(&target, "missing()", &target, [] {}));
        QCOMPARE(hooks::object_property(&target, "no_property"), nullptr);
    }

    void a_failing_hook_reaches_the_caller() {
        HookTarget target;
        QVERIFY_EXCEPTION_THROWN(hooks::call(&target, "fail"), std::runtime_error);
    }

    void queued_calls_run_in_the_target_thread() {
        QThread thread;
        // Heap-allocated and released with deleteLater, so the object is deleted from its own
        // thread's event loop before the thread is stopped.
        auto* target = new HookTarget;
        target->moveToThread(&thread);
        thread.start();
        QVERIFY(hooks::queue(target, "slot_in_thread"));
        // QTRY_COMPARE keeps processing events and polling until the slot has run in the worker
        // thread.
        QTRY_COMPARE(target->ran_in.load(), &thread);
        target->deleteLater();
        thread.quit();
        thread.wait();
    }

    void signals_reach_callables_and_disconnect() {
        HookTarget target;
        QObject context;
        int done = 0, last = -1;
        QVERIFY(hooks::connect_signal(&target, "done()", &context, [&] { ++done; }));
        QVERIFY(hooks::connect_signal_int(&target, "progress(int)", &context, [&](int v) { last = v; }));
        emit target.done();
        emit target.progress(55);
        QCOMPARE(done, 1);
        QCOMPARE(last, 55);
        // After disconnecting, emitting done() no longer reaches the callable, so the count stays
        // at 1.
        QVERIFY(hooks::disconnect_signal(&target, "done()"));
        emit target.done();
        QCOMPARE(done, 1);
    }

    void properties_hold_objects() {
        HookTarget target, other;
        target.partner_ = &other;
        QCOMPARE(hooks::object_property(&target, "partner"), &other);
        // A dynamic property holding a QObject* is found just like the declared partner property.
        target.setProperty("dynamic_page", QVariant::fromValue<QObject*>(&other));
        QCOMPARE(hooks::object_property(&target, "dynamic_page"), &other);
    }
};

QTEST_GUILESS_MAIN(QtHooksTest)
#include "test_qt_hooks.moc"
