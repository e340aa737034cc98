#pragma once
// The pieces of the technical sheets page: a catalogue card, the numbered
// steps list, the ingredient table's cell editors and the editor's section
// scroll areas.
#include <QFrame>
#include <QScrollArea>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QGraphicsDropShadowEffect;
class QLabel;
class QListWidget;

namespace cuivrane {

// One sheet in the catalogue: photo (or "Aucune photo"), type badge, name,
// category and cost per portion; "🖊 Modifier" and a glow while hovered.
class RecipeCardWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int CARD_W = 310;
    static constexpr int CARD_H = 270;
    RecipeCardWidget(const QString& title, const QString& ftype, const QString& cat,
                     std::optional<double> cost_pp, const QString& photo_path, QWidget* parent = nullptr);

    // The badge's background for a type (entrée green, plat blue, dessert amber, else grey).
    static QString _badge_color(const QString& type);

signals:
    void clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void set_hovered(bool hovered);
    void place_pill();
    QLabel* image_ = nullptr;
    QLabel* pill_ = nullptr;
    QGraphicsDropShadowEffect* glow_ = nullptr;
};

// The steps of a sheet, numbered "1) ", "2) "... again after every change.
class StepsEditor : public QWidget {
    Q_OBJECT
public:
    explicit StepsEditor(QWidget* parent = nullptr);
    void add_step(const QString& text = QString());
    void remove_step();
    void move_step(int delta);
    void set_steps(const QStringList& texts);
    // The numbered, non-empty steps, for saving and printing.
    QStringList get_steps() const;
    QListWidget* list() const { return list_; }

signals:
    void changed();

private:
    void renumber();
    QListWidget* list_ = nullptr;
};

// An editable unit choice over the offered units; a typed unit is kept as typed.
class ComboDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ComboDelegate(const QStringList& items, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList items_;
};

// A frameless decimal editor; the value goes back in the cells' number format.
class DoubleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DoubleDelegate(double min = 0, double max = 999999, int decimals = 2, double step = 0.1,
                            QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    virtual double initial_value(const QString& cell) const;
    double min_, max_;
    int decimals_;
    double step_;
    QString suffix_;
};

// The yield: 0.01 to 1000 %, 100 when the cell is empty or unreadable.
class PercentDelegate : public DoubleDelegate {
    Q_OBJECT
public:
    explicit PercentDelegate(QObject* parent = nullptr);

protected:
    double initial_value(const QString& cell) const override;
};

// A frameless vertical scroll area, without a horizontal bar, never narrower
// than its content. The editor's sections are also never lower than their
// forms (`whole_height`), nor is the scroll area the accordion wraps each of
// them in, so no bottom edge cuts a row in two; when the window is too low
// for the open section, the scroll area around the whole accordion scrolls
// instead.
class FormScrollArea : public QScrollArea {
    Q_OBJECT
public:
    FormScrollArea(QWidget* content, bool whole_height, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void hold_enclosing_area();

    bool whole_height_;
};

}  // namespace cuivrane
