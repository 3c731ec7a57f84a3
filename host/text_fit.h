#pragma once
// What an eye meets: every text a person can see on the window lies inside
// the window and inside its own box, and none of the app's own words is cut.
// Tours run it on each page, beside the reachability audit.
//
// A text is a shown Text item with something to show, not faded out (an
// item whose opacity, its ancestors' included, is below 0.05 is not seen).
// What is checked is where its glyphs are painted, not the item's rectangle:
//   - the painted text lies inside the window;
//   - it lies inside its box: the nearest painted rectangle that holds it (a
//     card, a pill, a banner, a sheet; the window where there is none), and
//     a box narrower than the window keeps off the window's sides (but in a
//     list that scrolls sideways);
//   - it lies inside its own item: a one-line text no wider than the item,
//     a wrapped one no taller (by more than half a line);
//   - a clipping item other than a list does not cut it;
//   - an elided text is not one of the app's own texts (a translation): the
//     app's words fit, while names and titles that come from data may end
//     with an ellipsis;
//   - nothing painted above it hides it: an item drawn later (a later
//     sibling, one of a higher z, or one whose ancestor is stacked above the
//     text's) that paints where the text is painted: a box, a loaded
//     picture, another text, any item with contents of its own (a button's
//     background, a rail, a pill). Containers that draw nothing do not hide,
//     nor do faded or hidden items, nor a layer over the page on purpose (an
//     item whose `modal` property is true: a sheet, a dialog), nor a notice
//     that comes and goes by itself (`notice`: a toast, a snack bar without
//     an action). A notice that stays until dismissed (`staying` as well: a
//     snack bar with an action) hides like any other item. A text in a
//     list that scrolls is read where a person scrolls it to, clear of what
//     floats over the list's end.
// A text scrolled out of its list is reached by scrolling and is skipped;
// the part a list shows is what is checked. A text whose box lies wholly
// outside the window (a panel parked off screen) is not seen and is skipped.
#include <QString>

class QQuickWindow;

namespace zenvoro::host {

struct TextFault {
    QString item;    // a path of object names (and the type where unnamed)
    QString text;    // the text shown (its first 40 characters)
    QString problem; // "outside the window", "cut off by ...", "past its box ...", "in a box at the window's edge ...",
                     // "wider than itself", "taller than itself", "elided",
                     // "covered by ..."
};

QList<TextFault> auditTexts(QQuickWindow* window);

} // namespace zenvoro::host
