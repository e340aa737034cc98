#pragma once
// The HACCP dashboard: one tile per catalogue entry the session may open, in
// a column layout that follows the width, and the factory that turns a
// catalogue code into a record module's page (or a placeholder page).
#include "tabs/temperatures/auth.h"
#include "tabs/temperatures/dashboard_modules.h"

#include <QFrame>
#include <QPointer>
#include <QVector>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QGraphicsDropShadowEffect;
class QTimer;

namespace cuivrane::haccp {

// One catalogue entry; an empty permission means every session sees it.
struct ModuleMeta {
    QString code;
    QString title;
    QString description;
    QString permission;
    QString icon_png;
};

// The thirteen entries, in tile order (texts translated on each call).
QVector<ModuleMeta> module_catalogue();
std::optional<ModuleMeta> catalogue_entry(const QString& code);
// The tile's permission test: no code, or the session grants it.
bool tile_allowed(const ModuleMeta& meta, const HaccpSessionPtr& session);
// An administrator: the role says so, or the session holds HACCP_ADMIN_USERS or a wildcard.
bool is_haccp_admin(const HaccpSessionPtr& session);

// Tile columns for a dashboard `width` pixels wide: 2, 3, 4 or 6.
int dashboard_columns(int width);

class DashboardTile : public QFrame {
    Q_OBJECT
public:
    DashboardTile(const ModuleMeta& meta, QWidget* parent = nullptr);
    const QString& code() const { return code_; }
    bool has_picture() const { return has_picture_; }

signals:
    void activated(const QString& code);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void set_hovered(bool on);
    void fit_description();
    QString code_;
    QString description_;
    QLabel* sub_ = nullptr;
    bool has_picture_ = false;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};

// The page shown when a module cannot be built: bold title, text, "Retour".
class ModulePlaceholder : public QWidget {
    Q_OBJECT
public:
    ModulePlaceholder(QWidget* parent, const QString& title, const QString& text, std::function<void()> on_back);
    QString title() const { return title_; }
    QString text() const { return text_; }

private:
    QString title_;
    QString text_;
};

class HaccpDashboard : public QWidget {
    Q_OBJECT
public:
    using OpenCallback = std::function<void(const QString& code)>;
    // `module_folder` empty: tabs/temperatures/modules of the program folder.
    explicit HaccpDashboard(QWidget* parent = nullptr, OpenCallback on_open = {},
                            const QString& module_folder = QString());

    void set_session(HaccpSessionPtr session);
    HaccpSessionPtr session() const { return session_; }
    // Rebuilds the tiles for the current session.
    void refresh();

    // The module's page, or a placeholder page. An error thrown by the
    // module's own entry point reaches the caller.
    QWidget* create_module_widget(const QString& module_code, QWidget* parent, HaccpSessionPtr session,
                                  std::shared_ptr<HaccpSettings> settings, std::function<void()> on_back,
                                  std::function<void(const QVariantMap&)> on_settings_changed,
                                  std::shared_ptr<HaccpAuthManager> auth_manager);

    // The module name the code opens, empty when none.
    QString resolve(const QString& code) const;
    const ModuleTable& module_table() const { return modules_; }
    QVector<DashboardTile*> tiles() const;
    int columns() const { return columns_; }

    // Opening as a tile does: the callback, else the signal, else a window of its own.
    void open_code(const QString& code);

signals:
    void openModule(const QString& code);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place_tiles();
    void open_directly(const QString& code);

    OpenCallback on_open_;
    HaccpSessionPtr session_;
    ModuleTable modules_;
    QVector<QPointer<DashboardTile>> tiles_;
    QGridLayout* grid_ = nullptr;
    QTimer* relayout_ = nullptr;
    int columns_ = 0;
    int placed_width_ = -1;
};

// Another name the main window's loader knows the dashboard by.
using DashboardWidget = HaccpDashboard;

}  // namespace cuivrane::haccp
