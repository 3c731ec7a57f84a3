/*
 * Loads the toast's QML offscreen, binds it to the shared magnetism controller and checks that it
 * appears on a strong field reading and goes away as the fixture's time moves on.
 */
#include "lib/managers/magnetism_controller.h"
#include "runtime/testing/qml_harness.h"
#include "tests/support/compass_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestMagneticToast : public QObject {
    Q_OBJECT
private slots:
    void followsTheController()
    {
        CompassFixture f;
        auto& m = MagnetismController::instance();
        QmlHarness h;
        QQuickItem* root = h.load(QUrl(QStringLiteral("qrc:/ui/organisms/MagneticToast.qml")));
        QVERIFY2(root, qPrintable(h.errors()));
        root->setProperty("magnetism", QVariant::fromValue(static_cast<QObject*>(&m)));
        QVERIFY(!root->isVisible());
        // The baseline must be set before the reading, which is judged against it: 200 against 50.
        m.baseline = 50;
        m.evaluateField(200);
        QVERIFY(root->isVisible());
        QQuickItem* text = h.find(QStringLiteral("magneticToastText"));
        QVERIFY(text);
        QVERIFY(text->property("text").toString().startsWith(QStringLiteral("Magnetic interference")));
        QQuickItem* box = h.find(QStringLiteral("magneticToastBox"));
        // Leaves 180 design units of 828 free on each side: a root 414 wide allows 234, plus half
        // a pixel for rounding.
        QVERIFY(box->width() <= root->width() - 2 * 180 * root->width() / 828 + 0.5);
        f.advance(5000);
        QVERIFY(!root->isVisible());
    }
};

QTEST_MAIN(TestMagneticToast)
#include "tst_magnetic_toast.moc"
