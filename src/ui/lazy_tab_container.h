#pragma once
// A page slot that builds its page the first time it is asked to, once.
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace cuivrane {

class LazyTabContainer : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QWidget*()>;

    explicit LazyTabContainer(const QString& label = QString(), QWidget* parent = nullptr);

    void set_loader(Loader loader, const QString& name = QString());
    void set_loading_text(const QString& text);
    void set_error(const QString& text);

    // Builds the page on the first call. False only on the call that finds no
    // loader or whose loader fails; every later call does nothing and answers true.
    bool ensure_loaded();

    bool is_loaded() const { return loaded_; }
    // The built page; null before, and after a failure.
    QWidget* content() const { return content_; }
    QString loader_name() const { return name_; }
    QString text() const;

private:
    bool loaded_ = false;
    QPointer<QWidget> content_;
    Loader loader_;
    QString name_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* label_ = nullptr;
};

// "❌ Erreur de chargement de l’onglet." with the details to copy.
QString page_load_error_text(const QString& details);

}  // namespace cuivrane
