#pragma once
// The ordered start-up of the core services. Each step runs only after the one
// before it has ended, except what a step only starts. A step that can fail is
// guarded: its failure is logged ("LOG E: ") and start-up goes on.
//
// Steps, in order (those not listed as built are added with their services):
//  1. localisation set-up and the early connectivity read, not awaited
//  2. the local store (built)
//  3. early ad start when consent was settled on an earlier run
//  4. cloud backend, app attestation, remote-value cache
//  5. install-attribution client
//  6. hooks of the ad network, ad slots and consent helper
//  7. consent and ads
//  8. held timings sent as traces (built)
//  9. compass channel start-up handler
// 10. fire-and-forget tasks
#include "runtime/task.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace zenvoro {

class Services {
public:
    static Task<void> init();

    // Durations of the awaited steps, held back and sent together in step 8.
    static QList<QPair<QString, qint64>> _seqTimings;
    // Attributes of every start-up trace: clarity_on -> "true" / "false".
    static QMap<QString, QString> _perfAttrs;
    static bool backendReady;

    // Records every held timing as a trace with _perfAttrs, in order, then
    // empties the list.
    static void _flushSeqTimings();

    // Tests: back to the state of a new process.
    static void resetForTests();

private:
    static Task<void> _openStore();
    static void _updatePerfAttrs();
};

} // namespace zenvoro
