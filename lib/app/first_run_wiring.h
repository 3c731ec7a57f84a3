#pragma once
// The app root's wiring of the first-run and settings pieces: the splash
// manager (made at the root's first build), the real collaborators of the
// splash and onboarding pages, the permission helper behind the location
// manager, the main screen's notification poll and the consent flow's
// tracking prompt, and the QML types of module Zenvoro.FirstRun.
//
// Collaborators whose real service belongs to a piece still being built are
// plain, logged stand-ins (listed by pending()); their owners replace them.
#include <QObject>
#include <QStringList>
#include <memory>

class QQmlEngine;

namespace zenvoro {

class LocationManager;
class SplashManager;

class FirstRunWiring : public QObject {
    Q_OBJECT
public:
    // Wires the root's long-lived objects (called as the root is constructed).
    static FirstRunWiring* install(QQmlEngine& engine, LocationManager* location, QObject* parent);
    static FirstRunWiring* instance();
    // Makes the splash manager (first in the root's first build).
    SplashManager* firstBuild();

    SplashManager* splashManager() const { return _splash; }
    // Collaborators that are logged stand-ins until their piece lands.
    static QStringList pending();

    struct Impl;

private:
    FirstRunWiring(QQmlEngine& engine, LocationManager* location, QObject* parent);
    ~FirstRunWiring() override;
    QQmlEngine& _engine;
    LocationManager* _location;
    SplashManager* _splash = nullptr;
    std::unique_ptr<Impl> _impl;
};

} // namespace zenvoro
