// The sun-shadow verification end to end, on the day the sun stands over the
// Kaaba: in Istanbul at 12:27 local time, facing the qibla, the synthetic
// camera shows a stick whose shadow falls where the real sun's would; the
// mode sees it, holds two seconds, verifies and opens the share-success page.
#include "tests/support/host_process.h"

#include <QImage>
#include <QTest>

using namespace zenvoro::testing;

namespace {
QStringList names(const HostRun& run)
{
    QStringList out;
    for (const QJsonObject& e : run.ofType(QStringLiteral("event")))
        out << e.value(QStringLiteral("name")).toString();
    return out;
}
// Istanbul on the day, at 12:27 local, with the synthetic floor's shadow
// following the real sun and the mode switched on.
// The run ends after exitAfterMs, or once an events line matches exitOn.
HostRun runOnTheDay(const QString& heading, const QString& tag, int exitAfterMs, const QString& exitOn = {})
{
    QStringList end{QStringLiteral("--exit-after"), QString::number(exitAfterMs)};
    if (!exitOn.isEmpty())
        end << QStringLiteral("--exit-on") << exitOn;
    const HostCase host;
    return host.run(
                    QStringList{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--heading"), heading,
                     QStringLiteral("--set"), QStringLiteral("time=2026-07-16T12:27:00+03:00"), QStringLiteral("--set"),
                     QStringLiteral("camera_scene=floor"), QStringLiteral("--set"), QStringLiteral("camera_shadow_deg=sun"),
                     QStringLiteral("--set"), QStringLiteral("remote_values={\"istiwa_mode_enabled\":true}"),
                     QStringLiteral("--set"), QStringLiteral("page=4"), QStringLiteral("--set"),
                     QStringLiteral("watch_socket=zenvoro-test-istiwa-%1%2").arg(tag).arg(QCoreApplication::applicationPid())}
                        + end);
}
} // namespace

class TestIstiwaRun : public QObject {
    Q_OBJECT
private slots:
    void facingTheQiblaOnTheDayVerifies()
    {
        ZENVORO_REQUIRE_HOST();
        // Ends once the success page is shown (60 s at most).
        const HostRun run = runOnTheDay(QStringLiteral("151.62"), QStringLiteral("a"), 60000,
                                        QStringLiteral("name=istiwa_success_shown"));
        QVERIFY2(run.ok(), run.failure().constData());
        const QStringList events = names(run);
        const qsizetype verified = events.indexOf(QStringLiteral("istiwa_qibla_verified"));
        const qsizetype shown = events.indexOf(QStringLiteral("istiwa_success_shown"));
        QVERIFY2(verified >= 0, qPrintable(events.join(QLatin1Char(' '))));
        QVERIFY(shown > verified);
        QCOMPARE(events.count(QStringLiteral("istiwa_qibla_verified")), 1);
    }

    void facingAwayNeverVerifies()
    {
        ZENVORO_REQUIRE_HOST();
        const HostRun run = runOnTheDay(QStringLiteral("300"), QStringLiteral("b"), 9000);
        QVERIFY2(run.ok(), run.failure().constData());
        QVERIFY(!names(run).contains(QStringLiteral("istiwa_qibla_verified")));
    }

    // The guide page in a right-to-left language is mirrored as a whole:
    // each step's icon circle at the card's right, its texts beside it
    // inside the card, and the back arrow at the right, pointing right.
    void guidePageMirroredInRightToLeft_data() { rightToLeftLanguageRows(); }
    void guidePageMirroredInRightToLeft()
    {
        QFETCH(QString, language);
        ZENVORO_HOST_CASE(host);
        const QString shot = host.filePath(QStringLiteral("guide.png"));
        const HostRun run = host.run(
            {QStringLiteral("--set"), QStringLiteral("route=/istiwa_guide"), QStringLiteral("--set"), QStringLiteral("languages=") + language,
             QStringLiteral("--set"), QStringLiteral("items=istiwaStepCard,istiwaStepIcon,istiwaStepTexts,istiwaGuideBack,istiwaGuideBackArrow"),
             QStringLiteral("--set"), QStringLiteral("watch_socket=zenvoro-test-guide-%1-%2").arg(language).arg(QCoreApplication::applicationPid()),
             QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"), QStringLiteral("calibration_choice=later"),
             QStringLiteral("--set"), QStringLiteral("ads_app_open=nofill"), QStringLiteral("--set"), QStringLiteral("ads_interstitial=nofill"),
             // once the page has slid in
             QStringLiteral("--screenshot"), shot, QStringLiteral("--screenshot-on"), QStringLiteral("name=istiwa_guide_view"),
             QStringLiteral("--screenshot-linger"), QStringLiteral("1000"), QStringLiteral("--exit-on"), QStringLiteral("name=istiwa_guide_view"),
             QStringLiteral("--exit-linger"), QStringLiteral("1200"), QStringLiteral("--exit-after"), QStringLiteral("60000")},
            90000);
        QVERIFY2(run.ok(), run.failure().constData());
        const double width = run.windowWidth();
        const QRectF card = run.item(QStringLiteral("istiwaStepCard")), icon = run.item(QStringLiteral("istiwaStepIcon")),
                     texts = run.item(QStringLiteral("istiwaStepTexts")), back = run.item(QStringLiteral("istiwaGuideBack"));
        const auto where = [](const QRectF& r) { return QStringLiteral("%1..%2").arg(r.left()).arg(r.right()); };
        QVERIFY2(!card.isEmpty() && card.left() >= 0 && card.right() <= width, qPrintable(where(card)));
        QVERIFY2(icon.right() <= card.right() && icon.center().x() > card.center().x(), qPrintable(where(icon) + " in " + where(card)));
        QVERIFY2(texts.left() >= card.left() && texts.right() <= icon.left(), qPrintable(where(texts) + " beside " + where(icon)));
        QVERIFY2(back.center().x() > width / 2 && back.right() <= width, qPrintable(where(back)));
        // The arrow's head (its strokes above the shaft) is on its right.
        const QImage picture(shot);
        QVERIFY(!picture.isNull());
        const QRectF arrow = run.item(QStringLiteral("istiwaGuideBackArrow"));
        const QColor ground = picture.pixelColor(int(back.left() + 2), int(back.top() + 2));
        int left = 0, right = 0;
        for (int y = int(arrow.top()); y < int(arrow.center().y() - arrow.height() / 8); ++y)
            for (int x = int(arrow.left()); x < int(arrow.right()); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.lightness() - ground.lightness()) > 60)
                    (x < arrow.center().x() ? left : right) += 1;
            }
        QVERIFY2(right > 2 * left, qPrintable(QStringLiteral("arrow head ink: %1 left, %2 right").arg(left).arg(right)));
    }
};

QTEST_GUILESS_MAIN(TestIstiwaRun)
#include "tst_istiwa_run.moc"
