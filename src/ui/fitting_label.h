#pragma once
// A one-line rich-text label that shows the longest of several forms of its
// text that fits its width, so a status line shortens itself instead of
// being cut. It is never narrower than its last, shortest form with every
// digit at its widest, so a ticking time in that form is never cut either;
// beyond that it never asks for more width than its neighbours leave it.
#include <QLabel>
#include <QStringList>

namespace cuivrane::ui {

class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(QWidget* parent = nullptr);

    // Rich texts, longest first. Until the label is shown, the first one.
    void set_forms(const QStringList& forms);
    const QStringList& forms() const { return forms_; }
    // The width `rich_text` takes on one line in this label's font.
    int text_width(const QString& rich_text) const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose();
    // Keeps the minimum width at the shortest form's widest rendering.
    void hold_shortest_form();

    QStringList forms_;
};

}  // namespace cuivrane::ui
