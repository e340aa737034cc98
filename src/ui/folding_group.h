#pragma once
// A form in a group box whose title folds it away and opens it again, so a
// short page keeps its height for the list below. The title is a button that
// reads as one: an arrow as large as its text (pointing right when folded,
// down when open), the pointing hand and the theme's hover colours. The box
// keeps the title as its accessible name either way. The title may also sit
// in a row of the page, the form (a whole box) folding away below it. Until the user chooses,
// the form folds by itself while the list would show fewer than a few rows
// beside it, and opens again when the room comes back.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QToolButton>

class QGroupBox;
class QLayout;
class QTableView;

namespace cuivrane::ui {

class FoldToggle : public QToolButton {
    Q_OBJECT
public:
    explicit FoldToggle(QWidget* parent = nullptr);

    void set_open(bool open);
    bool is_open() const { return open_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The arrow in the text's colour and size.
    void draw_arrow();

    bool open_ = true;
};

class FoldingGroup : public QObject {
    Q_OBJECT
public:
    // `form` folds away and opens again by a click on the title button
    // (named `toggle_name`, a child of `toggle_parent`), which the caller
    // lays out: in a row of the page, say. `form` is named by the title.
    FoldingGroup(QWidget* form, QWidget* toggle_parent, const QString& toggle_name);
    // Lays out `box` as the title button above `form`; `box` has no layout
    // yet and shows no title of its own, and is named by the title.
    static FoldingGroup* in_box(QGroupBox* box, QWidget* form, const QString& toggle_name);

    FoldToggle* toggle() const { return toggle_; }
    void set_title(const QString& title);

    bool folded() const;
    // As a click on the title: the user's choice, kept whatever the height.
    void set_folded(bool folded);

    // Folds the form while `list` would show fewer than `rows` rows (bands
    // across the list not counted) with the form open, and opens it again
    // when they fit, until the user chooses. Looked at again after each
    // change of the list's size, of its rows' heights, of its columns'
    // widths and of its rows, so the page settles the same way whatever
    // order these come in.
    void give_room_to(QTableView* list, int rows);

    // A look at the room is due (the list's size, rows or columns changed
    // since the last one).
    bool settling() const { return check_scheduled_; }

public slots:
    // Looks at the room once the layout has settled.
    void check_room();

signals:
    void folded_changed(bool folded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_folded(bool folded);
    void fit_to_room();
    // The height of the list's titles and its first `rows_` rows, as they are
    // now (rows not there yet at the usual height).
    int wanted_height() const;
    // The height the open form adds to the folded box at the page's present width.
    int open_extra();

    QWidget* form_;
    // What assistive technologies name by the title: the box, or the form.
    QWidget* named_;
    FoldToggle* toggle_;
    QPointer<QTableView> list_;
    int rows_ = 0;
    // Height the open form adds to the folded box, noted while it is open.
    int open_extra_ = 0;
    // The box's own layout, when the title sits in the box, and its margins while open.
    QLayout* box_layout_ = nullptr;
    QMargins open_margins_;
    bool user_chose_ = false;
    bool check_scheduled_ = false;
    // The list's room with the form open when the form last folded by
    // itself, and the list's contents then: the form does not open again
    // by itself for the same room and contents (the list's own scroll bar
    // coming and going with the fold must not make it flip back and forth).
    int folded_room_ = -1;
    int folded_contents_ = -1;
    int contents_ = 0;
};

}  // namespace cuivrane::ui
