#pragma once
// The settings page ("Paramètres"): preferences saved the moment they
// change, start with the session, the mail account and establishment
// summaries, the live system card, the version and the log export.
#include <QLayout>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QTimer;

namespace cuivrane {

class WindowServices;

class SystemInfoReader;

// Places its items left to right at their preferred sizes and wraps onto a
// new row when the next one would pass the right edge.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int margin = 0, int h_spacing = 8, int v_spacing = 8);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int do_layout(const QRect& rect, bool measure_only) const;
    QList<QLayoutItem*> items_;
    int h_spacing_;
    int v_spacing_;
};

class HelpTab : public QWidget {
    Q_OBJECT
public:
    explicit HelpTab(QWidget* main_window = nullptr, QWidget* parent = nullptr);
    ~HelpTab() override;

    // Replaces the system card's reader (tests: fixture folders, a set clock).
    void set_system_reader(std::unique_ptr<SystemInfoReader> reader);
    bool sys_cards_side_by_side() const { return sys_side_by_side_; }
    QGroupBox* sys_computer_card() const { return sys_computer_; }
    QGroupBox* sys_resources_card() const { return sys_resources_; }
    QGridLayout* sys_cards_grid() const { return sys_grid_; }

    // The page scrolls, so its hints are those of a scroll area, worked out
    // without laying out its text: the window asks every page at start-up,
    // long before this one is seen.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void change_language();
    void change_theme();
    void change_devise();
    void change_menu_position();
    void change_autostart(int state);
    void apply_theme(const QString& theme);
    void refresh_smtp_summary();
    void open_smtp_dialog();
    void refresh_etablissement_summary();
    void open_etablissement_dialog();
    void download_logs();
    void refresh_system_info();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup_ui();
    QWidget* build_system_card(QWidget* parent);
    void _update_sys_cards_layout();
    void _soft_status(const QString& text);
    void _set_badge(const QString& key, const QString& text, const QString& kind);
    // Runs `call` on the window's services when the window offers them;
    // its failure is logged after `failure_prefix`.
    void call_window(const std::function<void(WindowServices&)>& call, const QString& failure_prefix);
    void save_setting(const char* key, const QVariant& value);
    static QFrame* _accent_line();
    static QWidget* _wrap_card_title(const QString& title, QGroupBox* card);
    static QProgressBar* _build_progress();

    QPointer<QWidget> main_window_;
    QString own_style_;
    QScrollArea* scroll_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* theme_ = nullptr;
    QComboBox* devise_ = nullptr;
    QComboBox* menu_ = nullptr;
    QCheckBox* autostart_ = nullptr;
    QLabel* smtp_summary_ = nullptr;
    QLabel* etab_summary_ = nullptr;
    QLabel* version_ = nullptr;

    // System card.
    std::unique_ptr<SystemInfoReader> reader_;
    QTimer* sys_timer_ = nullptr;
    QMap<QString, QLabel*> badges_;
    QMap<QString, QLabel*> sys_values_;
    QMap<QString, QProgressBar*> sys_bars_;
    QGroupBox* sys_computer_ = nullptr;
    QGroupBox* sys_resources_ = nullptr;
    QGridLayout* sys_grid_ = nullptr;
    bool sys_side_by_side_ = true;
    static constexpr int kSideBySideWidth = 820;
};

}  // namespace cuivrane
