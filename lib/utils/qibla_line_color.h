#pragma once
// The map's qibla line turns from blue to green as the device turns towards
// the qibla: a fixed ramp of 65 levels mixed in OKLab, the greenness of an
// angle, an animator that eases the shown level, and the 17 blended user
// marker images.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRgb>
#include <memory>
#include <optional>

namespace zenvoro {

inline constexpr QRgb kQiblaLineBlue = 0xFF3369D1;
inline constexpr QRgb kQiblaLineGreen = 0xFF4E9F75;
inline constexpr int kQiblaLineMaxLevel = 64;
inline constexpr int kQiblaCursorLevels = 17;

// The colour of a level, the level clamped to 0..64.
QRgb qiblaLineColorForLevel(int level);
// 1 up to 3 degrees, 0 from 20 degrees on, smoothstep between; 0 when the
// difference is not a finite number.
double qiblaLineGreenness(double angleDifferenceDeg);
// The marker image (0..16) for a line level.
int qiblaCursorLevelFor(int level);

// Eases the shown level towards a target greenness in 33 ms steps with a
// 150 ms time constant; ticks only while the level is on its way.
class QiblaLineColorAnimator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY changed)

public:
    static constexpr qint64 kTimeConstantMs = 150;
    static constexpr qint64 kTickIntervalMs = 33;

    explicit QiblaLineColorAnimator(QObject* parent = nullptr);
    ~QiblaLineColorAnimator() override;

    void setTarget(double greenness);
    Q_INVOKABLE void dispose();

    int level() const { return _level; }
    double target() const { return _target; }
    double current() const { return _current; }
    bool isTicking() const { return _timer.isActive(); }

signals:
    // Only when the integer level changes.
    void changed();

private:
    bool _settled() const;
    void _ensureTicking();
    void _tick();

    int _level = 0;
    double _target = 0;
    double _current = 0;
    Timer _timer;
    bool _disposed = false;
};

// A marker style's 17 cursor images between its plain and active pictures:
// level k is the blend with weight k/16 of the end image, at the start
// image's size; the end images pass unchanged. A level is blended when it is
// asked for, from the two pictures read once, and only the last two are
// kept (a heading at a level's edge goes back and forth between two): the map
// shows one at a time, and all of them held at once are over a MiB of
// pictures.
class QiblaCursorLevels {
public:
    // None when either picture cannot be read.
    static std::shared_ptr<const QiblaCursorLevels> make(QByteArray startPng, QByteArray endPng);
    int size() const { return kQiblaCursorLevels; }
    // PNG bytes of level k (clamped to 0..16).
    QByteArray at(int k) const;

private:
    QiblaCursorLevels(QByteArray startPng, QByteArray endPng, QImage start, QImage end);
    QByteArray _startPng;
    QByteArray _endPng;
    QImage _start;
    QImage _end;
    struct Blend {
        int level = -1;
        QByteArray png;
    };
    mutable Blend _last;
    mutable Blend _before;
};

// Makes a marker style's cursor levels on the next turn. Each load
// supersedes the ones before it: a superseded load yields none.
class QiblaCursorBlendLoader {
public:
    Task<std::shared_ptr<const QiblaCursorLevels>> load(QByteArray startPng, QByteArray endPng);

private:
    std::shared_ptr<int> _generation = std::make_shared<int>(0);
};

// The 17 PNG levels (level k is the blend with weight k/16 of the end image,
// at the start image's size); [start, end] when anything fails.
Task<QList<QByteArray>> buildCursorBlendLevels(QByteArray startPng, QByteArray endPng);

} // namespace zenvoro
