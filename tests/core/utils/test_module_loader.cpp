// Modules loaded at their first use: none is mapped with the core library,
// the first call maps the module with what it links (libcurl for e-mail),
// and a missing module or entry is an error naming it.
#include "base/mime_message.h"
#include "utils/module_loader.h"

#include <QFile>
#include <QtTest>
#include <stdexcept>

using namespace cuivrane;

namespace {
bool mapped(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(maps.readAll()).contains(name);
}
}  // namespace

class ModuleLoaderTest : public QObject {
    Q_OBJECT
private slots:
    void not_mapped_until_first_use_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("PDF") << "libcuivrane_qpdf.so";
        QTest::newRow("e-mail") << "libcuivrane_mail.so";
        QTest::newRow("SMTP transport") << "libcurl";
        QTest::newRow("credential store") << "libcuivrane_keychain.so";
        QTest::newRow("web engine") << "libcuivrane_web.so";
    }
    void not_mapped_until_first_use() {
        QFETCH(QString, name);
        QVERIFY2(!mapped(name), qPrintable(name + " chargée avec la bibliothèque"));
    }

    // Runs after the table above (QtTest keeps declaration order).
    void first_call_maps_the_module() {
        QCOMPARE(mail_addresses(QStringLiteral("Cuisine <cuisine@example.fr>")),
                 QStringList{QStringLiteral("cuisine@example.fr")});
        QVERIFY(mapped(QStringLiteral("libcuivrane_mail.so")));
        QVERIFY(mapped(QStringLiteral("libcurl")));
    }

    void missing_module_or_entry_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("named");
        QTest::newRow("no such module") << QByteArray("libcuivrane_absent.so") << QByteArray("x")
                                        << "libcuivrane_absent.so";
        QTest::newRow("no such entry") << QByteArray("libcuivrane_qpdf.so") << QByteArray("entree_absente")
                                       << "entree_absente";
    }
    void missing_module_or_entry() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, entry);
        QFETCH(QString, named);
        try {
            module_table(file.constData(), entry.constData());
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(named), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(ModuleLoaderTest)
#include "test_module_loader.moc"
