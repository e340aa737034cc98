#pragma once
// The kitchen assistant page "Nos recettes": a header, two sub-pages
// ("Liste de courses" and "Recettes"), short notices that vanish by
// themselves (toasts), a busy overlay shared by both sub-pages, and the
// background requests of both, stopped when the page closes or goes away.
//
// Texts are looked up in the translation context "AITab".
#include "base/settings_manager.h"
#include "tabs/recipes/ai_client.h"
#include "utils/background_request.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QScrollArea;
class QTabWidget;

namespace cuivrane {

class AIGroceryPage;
class AIRecipesPage;

class AITab : public QWidget {
    Q_OBJECT
public:
    // One slot per kind of background request; only the latest of a kind counts.
    enum class Worker { Grocery, GroceryEnhance, Recipes, MealDb, Wikimedia, AiImage, Chat, Count };

    explicit AITab(QWidget* main_window = nullptr);
    ~AITab() override;

    // ---- what the sub-pages use ----
    // Shows `text` above the content for `ms` milliseconds.
    void _show_toast(const QString& text, int ms = 1800);
    // Overlay over the whole content, with `text` ("Chargement…" when empty).
    void _set_busy_overlay(bool on, const QString& text = QString());
    // The page-wide busy state: each sub-page enables its buttons from it.
    void _set_busy(bool busy);
    bool is_busy() const { return busy_; }

    // Read once when the page is built.
    const ai::Json& credentials() const { return credentials_; }
    const ai::AiConfig& ai_config() const { return ai_config_; }
    const Settings& settings() const { return settings_; }
    QString language_code() const { return lang_code_; }   // e.g. "en_GB"
    QString short_language() const { return short_lang_; }  // e.g. "en", sent in prompts

    WorkerSlot& worker_slot(Worker which) { return worker_slots_[static_cast<int>(which)]; }
    // Stops every running request, one after the other, each waited for at
    // most `wait_ms`; what they still send is dropped.
    void stop_all_workers(int wait_ms = 350);

    AIGroceryPage* grocery_page() const { return grocery_; }
    AIRecipesPage* recipes_page() const { return recipes_; }
    QTabWidget* sub_pages() const { return tabs_; }
    QFrame* toast() const { return toast_; }
    QFrame* busy_overlay() const { return overlay_; }

    // The page's own rules, put after the application sheet; written with
    // the theme's colour roles (${text}...), filled in for the sheet in force.
    static QString local_style_sheet();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* _build_tab_help_header();
    void _apply_tab_help_styles();
    void place_floating();
    void log_ai_status();

    Settings settings_;
    ai::Json credentials_;
    ai::AiConfig ai_config_;
    QString lang_code_;
    QString short_lang_;
    WorkerSlot worker_slots_[static_cast<int>(Worker::Count)];
    bool busy_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    AIGroceryPage* grocery_ = nullptr;
    AIRecipesPage* recipes_ = nullptr;
    QLabel* pill_ = nullptr;
    QFrame* toast_ = nullptr;
    QLabel* toast_text_ = nullptr;
    QFrame* overlay_ = nullptr;
    QLabel* busy_text_ = nullptr;
};

}  // namespace cuivrane
