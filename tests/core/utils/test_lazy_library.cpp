// Libraries opened at their first call: none of them is loaded with the core
// library, a forwarder passes its arguments and result through (also as a
// plain function pointer), and a missing library or function is an error.
#include "utils/fernet.h"
#include "utils/lazy_library.h"

#include <QtTest>
#include <dlfcn.h>
#include <stdexcept>
#include <zlib.h>

namespace lazy_zlib {
inline constexpr char soname[] = "libz.so.1";
// Declares lazy_zlib::crc32, a forwarder to crc32 in the library named by soname, which the tests
// below call directly and through a pointer.
CUIVRANE_LAZY_FUNCTION(soname, crc32)
}  // namespace lazy_zlib

using namespace cuivrane;

namespace {
bool loaded(const char* soname) {
    // RTLD_NOLOAD only finds a library already in the process and never loads one. A hit adds a
    // reference, so it is closed again at once.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
}  // namespace

class LazyLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void not_loaded_until_first_call_data() {
        QTest::addColumn<QString>("soname");
        QTest::newRow("archives") << CUIVRANE_LIBZIP_SONAME;
        QTest::newRow("ssh") << CUIVRANE_LIBSSH_SONAME;
        QTest::newRow("spreadsheets") << CUIVRANE_XLSXWRITER_SONAME;
        QTest::newRow("cryptography") << CUIVRANE_LIBCRYPTO_SONAME;
        QTest::newRow("e-mail") << CUIVRANE_LIBCURL_SONAME;
    }
    // No test has called into these libraries yet, so a library that was linked at start-up would
    // already be found here.
    void not_loaded_until_first_call() {
        QFETCH(QString, soname);
        QVERIFY2(!loaded(soname.toUtf8().constData()), qPrintable(soname + " chargée au démarrage"));
    }

    // Runs after the table above (QtTest keeps declaration order).
    void first_call_opens_the_library() {
        // derive_key goes through the cryptography library, so that library must be loaded
        // afterwards. The 44-byte size only proves the call ran.
        const QByteArray key = fernet::derive_key("secret", QByteArray(16, 's'), 1000);
        QCOMPARE(key.size(), 44);
        QVERIFY(loaded(CUIVRANE_LIBCRYPTO_SONAME));
    }

    void forwards_arguments_and_result() {
        const QByteArray text("123456789");
        const auto* bytes = reinterpret_cast<const Bytef*>(text.constData());
        // 0xCBF43926 is the expected checksum of the nine digits with a zero starting value. The
        // forwarder's address must then convert to a plain crc32-shaped pointer that returns the
        // same.
        QCOMPARE(lazy_zlib::crc32(0, bytes, 9), uLong(0xCBF43926));
        uLong (*as_pointer)(uLong, const Bytef*, uInt) = lazy_zlib::crc32;
        QCOMPARE(as_pointer(0, bytes, 9), uLong(0xCBF43926));
    }

    void missing_library_or_function_data() {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("symbol");
        QTest::addColumn<QString>("named");
        QTest::newRow("no such library") << QByteArray("libcuivrane-absente.so.7") << QByteArray("f")
                                         << "libcuivrane-absente.so.7";
        QTest::newRow("no such function") << QByteArray("libz.so.1") << QByteArray("fonction_absente")
                                          << "fonction_absente";
    }
    void missing_library_or_function() {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, symbol);
        QFETCH(QString, named);
        try {
            // Each failure must throw a runtime_error whose message names what was missing: the
            // library in one row, the function in the other.
            system_library_symbol(soname.constData(), symbol.constData());
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(named), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(LazyLibraryTest)
#include "test_lazy_library.moc"
