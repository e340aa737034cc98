#pragma once
// Finds widgets that are smaller than the text they must show: buttons, combo
// and spin boxes, labels, line edits, table headers (titles on one line, or
// wrapped at their blanks when the header wraps them) and tab titles; fields
// whose hint is cut with no tooltip to tell it; widgets
// that lie over one another; and widgets that lie partly outside what holds
// them, where no scrolling brings them into view.
#include <QStringList>

class QWidget;

namespace cuivrane::test {

// One line per visible widget under `root` that is cut: its class, object
// name, text, and the size it has against the size it needs.
QStringList clipped_widgets(QWidget* root);

// One line per visible empty field under `root` that shows its hint cut
// short ("…") and does not tell it whole in its tooltip.
QStringList hints_cut_without_tooltip(QWidget* root);

// One line per pair of visible sibling controls under `root` (buttons, fields,
// labels, tab bars, lists) that lie over each other by more than a border.
QStringList overlapping_widgets(QWidget* root);

// One line per visible control under `root` that sticks out of one of its
// ancestors up to `root`: sideways out of any of them, or above or below one
// that is not the viewport of a scroll area (scrolling the page down to a
// control is fine, a control cut at the right edge is not).
QStringList out_of_reach_widgets(QWidget* root);

}  // namespace cuivrane::test
