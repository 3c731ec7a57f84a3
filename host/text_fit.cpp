#include "host/text_fit.h"
#include "host/reachability.h"
#include "lib/app/app_items.h"
#include "lib/generated/translations.h"
#include "lib/managers/language_manager.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <functional>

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

QList<TextFault> auditTexts(QQuickWindow* window)
{
    QList<TextFault> faults;
    if (!window)
        return faults;
    const QRectF bounds(QPointF(0, 0), window->size());
    const QSet<QString> own = ownTexts();
    std::function<void(QQuickItem*, qreal)> walk = [&](QQuickItem* item, qreal opacity) {
        opacity *= item->opacity();
        if (!item->isVisible() || opacity < 0.05)
            return;
        if (isText(item)) {
            const QString text = item->property("text").toString();
            if (text.trimmed().isEmpty() || item->property("color").value<QColor>().alpha() == 0)
                return;
            const Seen s = locate(item, bounds);
            if (s.shown.isEmpty() || !s.boxOnWindow)
                return; // scrolled away, or on a panel out of sight
            const QString problem = problemOf(s, bounds, own);
            if (!problem.isEmpty())
                faults.append({describeItem(item), text.left(40), problem});
            return;
        }
        for (QQuickItem* c : appChildItems(item))
            walk(c, opacity);
    };
    walk(window->contentItem(), 1);
    return faults;
}

} // namespace zenvoro::host
