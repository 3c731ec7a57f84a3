#pragma once
// A loopback picture service for the engagement features in tours and host
// runs: `--set engage_fixture=demo` serves an event picture and a banner on
// 127.0.0.1 and adds an in-app event counting down to its start and a visible
// banner card, which point at them, to the remote values.
#include <QJsonObject>

namespace zenvoro::host {

// Starts the service on first use; the remote values that use it.
QJsonObject engageFixtureRemoteValues();

} // namespace zenvoro::host
