import QtQuick
import Zenvoro.Engage 1.0

// The settings list's first row: draws nothing; after its first frame it runs
// the version gate's evaluation once (its only trace is the skip event of a
// gate that is due but skipped).
Item {
    objectName: "updateGateTestPanel"
    width: 0; height: 0
    UpdateGateState { id: gate }
    Component.onCompleted: Qt.callLater(gate.evaluateOnce)
}
