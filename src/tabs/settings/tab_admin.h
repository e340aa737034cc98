#pragma once
// The administration page: the global notifications editor and the log
// decrypter.
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <tuple>

class QLabel;
class QPushButton;
class QTableWidget;
class QTranslator;

namespace cuivrane {

QPushButton* _mk_btn(const QString& text, const QString& tooltip = QString(), int min_w = 0, int min_h = 34,
                     bool bold = false);
void _table_common_setup(QTableWidget* table);

// The decrypted text of a log file, a fixed line in place of each line that
// does not decrypt.
QString decrypt_log_text(const QString& path, const QString& password);

struct GithubAccess {
    bool ok = false;
    QString owner, repo, token;
};
// Warns and refuses when the repository or the token is missing.
GithubAccess _require_gh_config_for_notifications(QWidget* parent);

class AdminTab : public QWidget {
    Q_OBJECT
public:
    explicit AdminTab(QWidget* parent = nullptr);

public slots:
    void load_translations();
    void open_notifications_admin();
    void decrypt_logs();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QTranslator* qt_translator_ = nullptr;
    QTranslator* locale_translator_ = nullptr;
    QTranslator* app_translator_ = nullptr;
    QLabel* heading_ = nullptr;
    QPushButton* decrypt_button_ = nullptr;
    QPushButton* notifications_button_ = nullptr;
};

}  // namespace cuivrane
