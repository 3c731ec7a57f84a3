/*
 * Finds the font size at which a text fits and keeps it current while the target changes.
 * setTarget connects the target's notifiers to refit, and the setters call it directly. refit
 * reads the target and asks fittedPixelSize, which lays the text out through wrappedLineCount at
 * one size after another. pixelSizeChanged is emitted only when the result differs, which also
 * ends the loop through a Text that binds its font to it.
 */
#include "lib/ui/atoms/auto_text_fit.h"

#include <QMetaProperty>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace zenvoro {

AutoTextFit::AutoTextFit(QObject* parent) : QObject(parent) {}

int AutoTextFit::wrappedLineCount(const QFont& font, const QString& text, qreal width, qreal* widest)
{
    QString laidOut = text;
    // A Text breaks lines at newlines as the layout does at line separators.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    // Breaks only between words, so a long word can stick out of its line; the line count alone
    // would not show that, hence widest.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int lines = 0;
    qreal widestLine = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line is measured, since it decides how much text the
        // line takes.
        line.setLineWidth(width);
        widestLine = std::max(widestLine, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    if (widest)
        *widest = widestLine;
    return lines;
}

int AutoTextFit::fittedPixelSize(QFont font, const QString& text, qreal width, int maxLines, int fullPixelSize,
                                 int floorPixelSize)
{
    // An item not yet laid out has width 0 and keeps the full size instead of dropping to the
    // floor.
    if (text.isEmpty() || width <= 0 || fullPixelSize <= floorPixelSize)
        return fullPixelSize;
    const int lines = std::max(1, maxLines);
    // The floor itself is not measured: with full 14 and floor 12, sizes 14 and 13 are tried, then
    // 12 is returned whether it fits or not.
    for (int size = fullPixelSize; size > floorPixelSize; --size) {
        // Overrides the size in the passed font, so the size the target has now does not influence
        // the result.
        font.setPixelSize(size);
        qreal widest = 0;
        // A line wider than the width, by any fraction, would be elided.
        if (wrappedLineCount(font, text, width, &widest) <= lines && widest <= width)
            return size;
    }
    return floorPixelSize;
}

void AutoTextFit::setTarget(QQuickItem* t)
{
    if (_target == t)
        return;
    // Without this the former target would go on triggering refits.
    for (const QMetaObject::Connection& c : std::as_const(_watches))
        disconnect(c);
    _watches.clear();
    _target = t;
    if (t) {
        // A Text's own type is private to Qt Quick: its changes are watched
        // through the notifiers of the properties the fit reads.
        const QMetaObject* mo = t->metaObject();
        // Looked up by its text signature, so refit must stay a slot without parameters under this
        // name.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("refit()"));
        for (const char* name : {"text", "font", "width"}) {
            const int index = mo->indexOfProperty(name);
            // A target that lacks one of these properties or its notifier is accepted; that
            // property is just not watched.
            if (index >= 0 && mo->property(index).hasNotifySignal())
                _watches << connect(t, mo->property(index).notifySignal(), this, slot);
        }
    }
    emit changed();
    refit();
}

void AutoTextFit::setFullPixelSize(int s)
{
    if (_full == s)
        return;
    _full = s;
    emit changed();
    refit();
}

void AutoTextFit::setMinimumPixelSize(int s)
{
    if (_floor == s)
        return;
    _floor = s;
    emit changed();
    refit();
}

void AutoTextFit::setMaxLines(int n)
{
    if (_maxLines == n)
        return;
    _maxLines = n;
    emit changed();
    refit();
}

void AutoTextFit::refit()
{
    int size = _full;
    if (_target) {
        // A property the item does not have reads as 0, so an item without paddings uses its whole
        // width.
        const qreal width = _target->width() - _target->property("leftPadding").toReal() -
                            _target->property("rightPadding").toReal();
        size = fittedPixelSize(_target->property("font").value<QFont>(), _target->property("text").toString(), width,
                               _maxLines, _full, _floor);
    }
    if (size == _pixelSize)
        return;
    _pixelSize = size;
    emit pixelSizeChanged();
}

} // namespace zenvoro
