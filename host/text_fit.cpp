#include "host/text_fit.h"
#include "host/reachability.h"
#include "lib/app/app_items.h"
#include "lib/generated/translations.h"
#include "lib/managers/language_manager.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <algorithm>
#include <optional>

namespace zenvoro::host {

namespace {

// Half a pixel either way is rounding, not a fault.
constexpr qreal kSlack = 0.5;

QRectF sceneRect(const QQuickItem* item, const QRectF& local) { return item->mapRectToScene(local); }
QRectF sceneRect(const QQuickItem* item) { return sceneRect(item, QRectF(0, 0, item->width(), item->height())); }

bool holds(const QRectF& outer, const QRectF& inner, qreal slack = kSlack)
{
    return outer.adjusted(-slack, -slack, slack, slack).contains(inner);
}

bool isText(const QQuickItem* item) { return item->inherits("QQuickText"); }

// A rectangle a person sees as a box: filled or bordered, not see-through.
bool isBox(const QQuickItem* item)
{
    if (!item->inherits("QQuickRectangle") || item->width() <= 0 || item->height() <= 0)
        return false;
    if (item->property("color").value<QColor>().alpha() > 0)
        return true;
    // An unset border reads as one pixel of black but is not drawn: a
    // border counts once its width or colour differs from that.
    const QObject* border = item->property("border").value<QObject*>();
    if (!border)
        return false;
    const qreal width = border->property("width").toReal();
    const QColor color = border->property("color").value<QColor>();
    return width >= 1 && color.alpha() > 0 && (width != 1 || color != QColor(Qt::black));
}

// An item that puts something on the screen where it lies, and that part of
// it: a box, a picture that has loaded, a text with something to show, or
// any other item with contents of its own (a painted item, a shape, the
// camera's or the map's picture). Containers, mouse areas, loaders and
// lists draw nothing and hide nothing. Empty when it paints nothing.
QRectF paintedRect(const QQuickItem* item)
{
    if (item->width() <= 0 && item->height() <= 0 && !isText(item))
        return {};
    if (isText(item)) {
        if (item->property("text").toString().trimmed().isEmpty() || item->property("color").value<QColor>().alpha() == 0)
            return {};
        return sceneRect(item, item->boundingRect());
    }
    if (item->inherits("QQuickRectangle")) {
        if (isBox(item) || item->property("gradient").value<QObject*>())
            return sceneRect(item);
        return {};
    }
    if (item->inherits("QQuickImage")) {
        // Ready (1) and with a picture: what its fill mode paints, centred.
        const qreal w = item->property("paintedWidth").toReal(), h = item->property("paintedHeight").toReal();
        if (item->property("status").toInt() != 1 || w <= 0 || h <= 0)
            return {};
        const QRectF r(0, 0, item->width(), item->height());
        return sceneRect(item, QRectF(r.center().x() - w / 2, r.center().y() - h / 2, w, h).intersected(r));
    }
    if (item->flags() & QQuickItem::ItemHasContents)
        return sceneRect(item);
    return {};
}

// A layer over the page on purpose (a sheet, a dialog, a full-screen ad):
// what lies below it is meant to be hidden.
bool coversOnPurpose(const QQuickItem* item) { return item->isVisible() && item->property("modal").toBool(); }

// A notice (a toast, a snack bar) that comes for a moment and goes by itself
// may lie over a page's content, as it may over anything but a control
// (reachability.h). One that stays until dismissed (its `staying` property is
// true) hides what lies under it for good: it is judged as any other item.
bool isPassingNotice(const QQuickItem* item) { return item->property("notice").toBool() && !item->property("staying").toBool(); }

// An item shown in the window, as the painter draws it.
struct Painted {
    QQuickItem* item;
    int order;    // its place in the painting order: later lies above
    qreal opacity; // its own and its ancestors'
};

// The painting order: an item's children with a negative z before the item
// itself, the others after it, each in the order of their z and then of
// their declaration. A subtree is painted whole before the next sibling of
// its root: an ancestor's place among its siblings decides for all it holds.
void paintingOrder(QQuickItem* item, qreal opacity, QList<Painted>& out)
{
    opacity *= item->opacity();
    if (!item->isVisible() || opacity < 0.05)
        return;
    QList<QQuickItem*> children = appChildItems(item);
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    auto it = children.cbegin();
    for (; it != children.cend() && (*it)->z() < 0; ++it)
        paintingOrder(*it, opacity, out);
    out.append({item, int(out.size()), opacity});
    for (; it != children.cend(); ++it)
        paintingOrder(*it, opacity, out);
}

// Where the item's painting shows: cut by every clipping item around it.
QRectF clippedRect(const QQuickItem* item, QRectF rect)
{
    for (const QQuickItem* a = item->parentItem(); a && !rect.isEmpty(); a = a->parentItem())
        if (a->clip())
            rect = rect.intersected(sceneRect(a));
    return rect;
}

// The app's own texts in the language shown: a cut one is a fault.
QSet<QString> ownTexts()
{
    QSet<QString> texts;
    for (const QString& code : {LanguageManager::currentLanguage(), QStringLiteral("en")})
        if (const auto map = CodegenLoader::mapFor(code))
            for (const QString& t : *map)
                texts.insert(t.trimmed().toCaseFolded());
    return texts;
}

struct Seen {
    QQuickItem* text;
    const QQuickItem* box;   // nullptr: the window
    QRectF shown;            // the painted text that the lists around it show, on the window
    QString cutBy;           // a clipping item other than a list that cuts the text
    bool boxOnWindow = true; // some of the box lies on the window
};

// The painted text's part that the clipping lists around it show, and what
// else cuts it.
Seen locate(QQuickItem* text, const QRectF& bounds)
{
    Seen s{text, nullptr, sceneRect(text, text->boundingRect()), {}};
    for (const QQuickItem* a = text->parentItem(); a; a = a->parentItem()) {
        if (!s.box && isBox(a))
            s.box = a;
        if (!a->clip())
            continue;
        const QRectF clipRect = sceneRect(a);
        if (a->inherits("QQuickFlickable")) {
            s.shown = s.shown.intersected(clipRect);
            if (s.shown.isEmpty())
                return s;
        } else if (s.cutBy.isEmpty() && !holds(clipRect, s.shown)) {
            s.cutBy = describeItem(a);
        }
    }
    if (s.box) {
        QRectF boxShown = sceneRect(s.box).intersected(bounds);
        s.boxOnWindow = boxShown.width() >= 1 && boxShown.height() >= 1;
    }
    return s;
}

// A box that does not span the window keeps off its sides: one that meets a
// side (a pill flush with the screen's edge) or runs past it looks cut,
// unless it lies in a list that scrolls sideways, where the next card peeks
// in from the edge.
bool atSideEdge(const QQuickItem* box, const QRectF& bounds)
{
    const QRectF rect = sceneRect(box);
    if (rect.width() >= bounds.width() - 1 || (rect.left() >= 1 && rect.right() <= bounds.right() - 1))
        return false;
    for (const QQuickItem* a = box->parentItem(); a; a = a->parentItem())
        if (a->inherits("QQuickFlickable") && a->property("contentWidth").toReal() > a->width() + 1)
            return false;
    return true;
}

QString problemOf(const Seen& s, const QRectF& bounds, const QSet<QString>& own)
{
    const QQuickItem* t = s.text;
    if (!holds(bounds, s.shown))
        return QStringLiteral("outside the window");
    if (!s.cutBy.isEmpty())
        return QStringLiteral("cut off by ") + s.cutBy;
    if (s.box && !holds(sceneRect(s.box), s.shown, 1))
        return QStringLiteral("past its box ") + describeItem(s.box);
    if (s.box && atSideEdge(s.box, bounds))
        return QStringLiteral("in a box at the window's edge ") + describeItem(s.box);
    // Against its own item: its width always (a word wider than a wrapped
    // line runs over too); its height when it has lines to spare, since a
    // single line's leading may overhang a tight item unseen.
    const QRectF painted = t->boundingRect();
    if (t->width() > 0 && (painted.left() < -1 || painted.right() > t->width() + 1))
        return QStringLiteral("wider than itself");
    const int lines = t->property("lineCount").toInt();
    if (lines > 1 && t->height() > 0) {
        const qreal spare = 0.5 * painted.height() / lines;
        if (painted.top() < -spare || painted.bottom() > t->height() + spare)
            return QStringLiteral("taller than itself");
    }
    if (t->property("truncated").toBool() && own.contains(t->property("text").toString().trimmed().toCaseFolded()))
        return QStringLiteral("elided");
    return {};
}

} // namespace

namespace {

// An overlap of a pixel or two is anti-aliasing and leading, not a cover.
constexpr qreal kCoverSlack = 2;

// The first item painted above the text that hides part of it (nullptr:
// none). What lies in a layer over the page on purpose (a sheet and its
// dimmed surround) hides the page below by design, and a notice that goes by
// itself only for a moment.
const QQuickItem* coverOf(const Painted& text, const QRectF& shown, const QList<Painted>& painted, const QRectF& bounds)
{
    for (qsizetype i = text.order + 1; i < painted.size(); ++i) {
        const QQuickItem* item = painted[i].item;
        if (text.item->isAncestorOf(item))
            continue;
        const QRectF over = clippedRect(item, paintedRect(item)).intersected(bounds).intersected(shown);
        if (over.width() <= kCoverSlack || over.height() <= kCoverSlack)
            continue;
        bool onPurpose = false;
        for (const QQuickItem* m = item; m && !onPurpose; m = m->parentItem())
            onPurpose = (coversOnPurpose(m) || isPassingNotice(m)) && !m->isAncestorOf(text.item);
        if (!onPurpose)
            return item;
    }
    return nullptr;
}

// A text in a list that scrolls up and down is read where a person scrolls
// it to, a third from the list's top: what lies over the list's lower end
// (a floating menu) hides it only when no scrolling brings it out.
// Nothing when the text lies in no such list.
std::optional<const QQuickItem*> coverAfterScrolling(const Painted& text, const QList<Painted>& painted, const QRectF& bounds)
{
    QQuickItem* flick = text.item->parentItem();
    while (flick && !flick->inherits("QQuickFlickable"))
        flick = flick->parentItem();
    if (!flick)
        return std::nullopt;
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    const qreal y = flick->property("contentY").toReal();
    const qreal originY = flick->property("originY").toReal();
    const qreal maxY = flick->property("contentHeight").toReal() - flick->height() + originY;
    if (!content || maxY <= originY)
        return std::nullopt;
    const qreal top = text.item->mapToItem(content, QPointF(0, 0)).y();
    flick->setProperty("contentY", std::clamp<qreal>(top - flick->height() / 3, originY, maxY));
    const Seen moved = locate(text.item, bounds);
    const QQuickItem* cover = moved.shown.isEmpty() ? nullptr : coverOf(text, moved.shown, painted, bounds);
    flick->setProperty("contentY", y);
    return cover;
}

} // namespace

QList<TextFault> auditTexts(QQuickWindow* window)
{
    QList<TextFault> faults;
    if (!window)
        return faults;
    const QRectF bounds(QPointF(0, 0), window->size());
    const QSet<QString> own = ownTexts();
    QList<Painted> painted;
    paintingOrder(window->contentItem(), 1, painted);
    for (const Painted& p : std::as_const(painted)) {
        QQuickItem* item = p.item;
        if (!isText(item))
            continue;
        // Inside a text is only the text's own (a link's styling).
        if (std::any_of(painted.cbegin(), painted.cbegin() + p.order, [item](const Painted& o) { return isText(o.item) && o.item->isAncestorOf(item); }))
            continue;
        const QString text = item->property("text").toString();
        if (text.trimmed().isEmpty() || item->property("color").value<QColor>().alpha() == 0)
            continue;
        const Seen s = locate(item, bounds);
        if (s.shown.isEmpty() || !s.boxOnWindow)
            continue; // scrolled away, or on a panel out of sight
        QString problem = problemOf(s, bounds, own);
        // And nothing painted above it hides it: a button, a rail, a pill.
        if (problem.isEmpty())
            if (const QQuickItem* cover = coverOf(p, s.shown, painted, bounds))
                if (const auto scrolled = coverAfterScrolling(p, painted, bounds); !scrolled || *scrolled)
                    problem = QStringLiteral("covered by ") + describeItem(cover);
        if (!problem.isEmpty())
            faults.append({describeItem(item), text.left(40), problem});
    }
    return faults;
}

} // namespace zenvoro::host
