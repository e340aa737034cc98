#pragma once
// The two screens that frame the start: the welcome page (once per new
// version) and the painted splash screen that follows the start-up steps.
#include "ui/feed_workers.h"
#include "base/news_feed.h"

#include <QDialog>
#include <QSplashScreen>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

class QApplication;
class QCheckBox;
class QHBoxLayout;
class QTimer;
class QWidget;

namespace cuivrane {

// Welcome page, shown once per new version.
bool should_show_welcome();
void show_welcome_page();
// Runs the splash screen through its remaining steps onto the window.
void show_splash_and_launch(QApplication& app, QWidget* main_window);

// The remote version asked during the splash's third step; none set: the
// step does nothing. The main window sets it to the vendor API's client.
void set_remote_version_provider(std::function<QString()> provider);

namespace splash {

// version.txt of the program folder, trimmed; "0.0.0" when empty or unreadable.
QString get_local_version();
void set_application_identity();
// The marker of "Ne plus afficher ce message": the program folder's
// app_settings.ini, and a per-user file in the data folder when the program
// folder cannot be written.
QString stored_welcome_version();
// False when neither place could be written.
bool store_welcome_version(const QString& version);
QString marker_path();
QString fallback_marker_path();

const QStringList& startup_steps();
int percent_for_step(int index);
QString secondary_for_step(const QString& step);
QImage paint_background(int width = 760, int height = 430);
// Starts painting the background on a worker while the window is built;
// the splash then takes it instead of painting it again.
void prepare_background();
// Waits for that worker, if any (before the application object goes).
void wait_for_background();

}  // namespace splash

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeDialog(QWidget* parent = nullptr);
    ~WelcomeDialog() override;
    // Replaces the two cards by those of the feed's answer.
    void apply_feed(const news_feed::FeedItemPtr& news, const news_feed::FeedItemPtr& update);
    QCheckBox* dont_show_again() const { return dont_show_; }

private:
    QWidget* make_card(const QString& title, const QString& pill, const QString& rgb,
                       const news_feed::FeedItemPtr& item);
    QHBoxLayout* cards_row_;
    QWidget* news_card_;
    QWidget* update_card_;
    QCheckBox* dont_show_;
    news_feed::MailboxPtr mailbox_;
    QObject* carrier_;
};

class PremiumSplash : public QSplashScreen {
    Q_OBJECT
public:
    PremiumSplash(const QPixmap& base, const QString& app_name);
    ~PremiumSplash() override;

    void set_progress(const QString& step_text, int percent, const QString* secondary = nullptr);
    void stop_animations();

    // The log's sink only records a step; it is applied here, outside the log.
    void attach_log_sink();
    void detach_log_sink();
    void apply_pending_step();

    int percent() const { return percent_; }
    QString step_text() const { return step_; }
    QString secondary() const { return secondary_; }
    QString dots() const;
    void tick();  // one animation step (16 ms)

protected:
    void drawContents(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString title_;
    QString version_;
    QString step_ = QStringLiteral("Démarrage");
    QString secondary_ = QStringLiteral("Préparation…");
    int percent_ = 0;
    QPixmap logo_;
    double shine_ = -240.0;
    int dots_counter_ = 0;
    QTimer* timer_;
    int sink_ = 0;
    std::mutex pending_mutex_;
    QString pending_step_;
    bool has_pending_ = false;
};

}  // namespace cuivrane
