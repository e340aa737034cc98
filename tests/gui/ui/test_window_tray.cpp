// The window's tray on its own: nothing without a tray, the menu with and
// without an update offer, each entry's signal, and a close that only hides
// the window while the tray can bring it back.
#include "support/gui/gui_test_main.h"
#include "ui/window_tray.h"

#include <QMenu>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace cuivrane;

namespace {

// Flattens the tray menu into its texts, using "-" for separators, so a whole layout can be
// compared in one QCOMPARE.
QStringList entries(QSystemTrayIcon* icon) {
    QStringList out;
    for (QAction* a : icon->contextMenu()->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Returns the first action whose text matches exactly, or nullptr. Callers dereference the result
// directly, so the text must be in the menu.
QAction* entry(QSystemTrayIcon* icon, const QString& text) {
    for (QAction* a : icon->contextMenu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

class WindowTrayTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test and puts the availability back to -1, so a forced 0 or 1 does not carry
    // into the next test.
    void cleanup() { main_window_testing::set_tray_available(-1); }

    void without_a_tray_nothing_is_built_and_nothing_hidden() {
        // With the tray forced unavailable, build creates no icon. hide_window then refuses and
        // leaves the window visible.
        main_window_testing::set_tray_available(0);
        QWidget window;
        window.show();
        WindowTray tray(&window);
        tray.build(true, QStringLiteral("2.0.1"));
        QCOMPARE(tray.icon(), nullptr);
        QVERIFY(!tray.is_shown());
        QVERIFY(!tray.hide_window());
        QVERIFY(window.isVisible());
    }

    // An offer adds two entries between the settings entry and the separator before the quit
    // entry. The first one carries the version passed to build.
    void menu_names_the_offer_data() {
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("up to date") << false
                                    << QStringList{"Cuivrane", "-", "Afficher", "Réduire", "-", "Paramètres", "-", "Quitter"};
        QTest::newRow("update offered")
            << true
            << QStringList{"Cuivrane", "-", "Afficher", "Réduire", "-", "Paramètres", "Mise à jour v2.0.1 dispo",
                           "Télécharger la mise à jour", "-", "Quitter"};
    }
    void menu_names_the_offer() {
        QFETCH(bool, offer);
        QFETCH(QStringList, expected);
        main_window_testing::set_tray_available(1);
        QWidget window;
        WindowTray tray(&window);
        tray.build(offer, QStringLiteral("2.0.1"));
        QVERIFY(tray.icon());
        QCOMPARE(entries(tray.icon()), expected);
        // The first entry is a bold, disabled title. With an offer, the version entry is also
        // disabled, so only the download entry can be triggered.
        QAction* title = tray.icon()->contextMenu()->actions().first();
        QVERIFY(title->font().bold() && !title->isEnabled());
        if (offer) QVERIFY(!entry(tray.icon(), QStringLiteral("Mise à jour v2.0.1 dispo"))->isEnabled());
    }

    void each_entry_asks_its_action() {
        main_window_testing::set_tray_available(1);
        QWidget window;
        window.show();
        WindowTray tray(&window);
        tray.build(true, QStringLiteral("2.0.1"));
        // One spy per entry that emits a signal. The reduce entry has none and acts on the window
        // directly.
        QSignalSpy show(&tray, &WindowTray::show_requested);
        QSignalSpy settings(&tray, &WindowTray::settings_requested);
        QSignalSpy update(&tray, &WindowTray::update_requested);
        QSignalSpy quit(&tray, &WindowTray::quit_requested);
        const QList<QPair<QString, QSignalSpy*>> asked{{QStringLiteral("Afficher"), &show},
                                                        {QStringLiteral("Paramètres"), &settings},
                                                        {QStringLiteral("Télécharger la mise à jour"), &update},
                                                        {QStringLiteral("Quitter"), &quit}};
        for (const auto& [text, spy] : asked) {
            entry(tray.icon(), text)->trigger();
            // Every spy is checked after each trigger, so an entry that fires a neighbour's signal
            // fails. Clearing the spy keeps the count of 1 tied to the current trigger.
            for (const auto& [other, other_spy] : asked) QCOMPARE(other_spy->count(), other == text ? 1 : 0);
            spy->clear();
        }
        entry(tray.icon(), QStringLiteral("Réduire"))->trigger();
        QVERIFY(!window.isVisible());
    }

    void a_close_hides_the_window_while_the_tray_is_there() {
        // hide_window hides the window and returns true only while the icon is shown. Once the
        // icon is hidden, it returns false and does not touch the window.
        main_window_testing::set_tray_available(1);
        QWidget window;
        window.show();
        WindowTray tray(&window);
        tray.build(false, QString());
        QVERIFY(tray.is_shown());
        QVERIFY(tray.hide_window());
        QVERIFY(!window.isVisible());
        tray.icon()->hide();
        window.show();
        QVERIFY(!tray.hide_window());  // a hidden icon could not bring it back
        QVERIFY(window.isVisible());
    }
};

CUIVRANE_GUI_TEST_MAIN(WindowTrayTest)
#include "test_window_tray.moc"
