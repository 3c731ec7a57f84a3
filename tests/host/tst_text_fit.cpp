// What an eye meets, checked on small scenes of a 300 x 600 window: a text
// lies in the window, in its box and in its own item; the app's own words
// are not elided, while data may be; what is scrolled away or faded out is
// not seen and not checked.
#include "host/text_fit.h"
#include "runtime/testing/qml_harness.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

// Each test is a table of small QML scenes with the faults expected in them. Qt Test calls a test
// slot once for every row of the function with the same name and "_data", and both slots hand the
// row to auditScene().
class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void textsLieInTheirBoxes_data()
    {
        QTest::addColumn<QByteArray>("scene"); // QML inside the window's root item
        // A fault reads "path: problem". The path joins the object names from the outside in and
        // leaves out unnamed items, so a text in the nameless Row inside banner is banner/t.
        QTest::addColumn<QStringList>("faults");
        const QByteArray longText = "A sentence longer than a hundred pixels"; // about 250 px
        // An empty list means that the audit must stay silent. Such rows guard against false
        // alarms and matter as much as those with a fault.
        QTest::newRow("fits its card") << QByteArray(R"(Rectangle { objectName: "card"; x: 20; y: 20; width: 260; height: 60; color: "lightgray"
                     Text { objectName: "t"; x: 10; y: 10; text: "Short" } })")
                                       << QStringList{};
        // A row centred in its box with no width limit (an icon and a line).
        QTest::newRow("centred row past both sides")
            << QByteArray(R"(Rectangle { objectName: "banner"; x: 60; y: 20; width: 180; height: 40; color: "lightgray"
                     Row { anchors.centerIn: parent; Rectangle { width: 22; height: 22 }
                           Text { objectName: "t"; text: ")" + longText + R"(" } } })")
            << QStringList{"banner/t: past its box banner"};
        // A card's text laid beside a circle that did not move with it.
        QTest::newRow("text off its card, off the window")
            << QByteArray(R"(Rectangle { objectName: "card"; x: 20; y: 20; width: 260; height: 80; color: "lightgray"
                     Text { objectName: "t"; x: -200; width: 150; wrapMode: Text.WordWrap; text: "Step one" } })")
            << QStringList{"card/t: outside the window"};
        // The text spans x 30 to 130 (150 - 120, then 100 wide). That is inside the window but
        // wholly left of the card, which starts at 150, so the card is named and not the window.
        QTest::newRow("text off its card, in the window")
            << QByteArray(R"(Rectangle { objectName: "card"; x: 150; y: 20; width: 140; height: 80; color: "lightgray"
                     Text { objectName: "t"; x: -120; width: 100; text: "Step one" } })")
            << QStringList{"card/t: past its box card"};
        // A border alone makes a rectangle a visible box, even with a transparent fill. The text
        // is wider than the 60 px pill and, being centred, sticks out on both sides.
        QTest::newRow("bordered box counts") << QByteArray(R"(Rectangle { objectName: "pill"; x: 120; y: 20; width: 60; height: 30
                     color: "transparent"; border.width: 1; border.color: "green"
                     Text { objectName: "t"; anchors.centerIn: parent; text: "UPDATE NOW PLEASE" } })")
                                             << QStringList{"pill/t: past its box pill"};
        // The pill ends at 220 + 80 = 300, exactly the window's right side. Its text fits, so the
        // fault is about the box touching the edge.
        QTest::newRow("pill flush with the window's side")
            << QByteArray(R"(Rectangle { objectName: "pill"; x: 220; y: 20; width: 80; height: 30; color: "lightgray"
                     Text { objectName: "t"; anchors.centerIn: parent; text: "UPDATE" } })")
            << QStringList{"pill/t: in a box at the window's edge pill"};
        // Flush with both sides is how a bar is meant to look, so the edge rule above must not
        // fire here.
        QTest::newRow("bar across the window") << QByteArray(R"(Rectangle { width: 300; height: 50; color: "lightgray"; Text { text: "Title" } })")
                                               << QStringList{};
        // The card runs from 250 to 370 and shows only its first 50 px. The list can be scrolled
        // sideways (600 px of content in 300), so the cut text is no fault.
        QTest::newRow("card peeking in a sideways list")
            << QByteArray(R"(Flickable { width: 300; height: 100; contentWidth: 600; clip: true
                     Rectangle { x: 250; width: 120; height: 80; color: "lightgray"; Text { x: 8; text: "Next" } } })")
            << QStringList{};
        // Neither fill nor border: nobody sees this rectangle, so a text running past its 60 px is
        // fine.
        QTest::newRow("see-through rectangle is no box")
            << QByteArray(R"(Rectangle { x: 20; y: 20; width: 60; height: 30; color: "transparent"
                     Text { objectName: "t"; text: "Longer than the rectangle" } })")
            << QStringList{};
        // Without wrapping or eliding, the line is painted past the 100 px it was given, even
        // though the window has room for it.
        QTest::newRow("one line wider than itself")
            << QByteArray(R"(Text { objectName: "t"; x: 10; y: 10; width: 100; text: ")" + longText + R"(" })")
            << QStringList{"t: wider than itself"};
        // About 250 px of words wrapped at 100 px need several lines, which cannot fit in a height
        // of 20.
        QTest::newRow("wrapped lines taller than itself")
            << QByteArray(R"(Text { objectName: "t"; x: 10; y: 10; width: 100; height: 20; wrapMode: Text.WordWrap; text: ")" + longText + R"(" })")
            << QStringList{"t: taller than itself"};
        // The text is given no height and grows with its lines. It ends at 10 + 100 = 110 px,
        // inside the card's 120.
        QTest::newRow("wrapped lines that fit") << QByteArray(R"(Rectangle { x: 10; y: 10; width: 120; height: 300; color: "lightgray"
                     Text { objectName: "t"; x: 10; width: 100; wrapMode: Text.WordWrap; text: ")" + longText + R"(" } })")
                                                << QStringList{};
        // The text has no width of its own, so it is not wider than itself. The holder's clip cuts
        // it at 80 px, and a plain Item cannot be scrolled to show the rest.
        QTest::newRow("cut off by a clipping item")
            << QByteArray(R"(Item { objectName: "holder"; x: 10; y: 10; width: 80; height: 30; clip: true
                     Text { objectName: "t"; text: ")" + longText + R"(" } })")
            << QStringList{"holder/t: cut off by holder"};
        // "Locate Me" is one of the app's texts; a place name is data.
        QTest::newRow("the app's own words elided")
            << QByteArray(R"(Text { objectName: "t"; x: 10; y: 10; width: 40; elide: Text.ElideRight; text: "Locate Me" })")
            << QStringList{"t: elided"};
        QTest::newRow("a name elided") << QByteArray(R"(Text { objectName: "t"; x: 10; y: 10; width: 40; elide: Text.ElideRight; text: "Sultanahmet Camii" })")
                                       << QStringList{};
        // With contentY at 500 the row lies 500 px above the list's top edge. Its text would also
        // be outside the window at x 400, but what is scrolled away is not checked.
        QTest::newRow("scrolled out of its list")
            << QByteArray(R"(Flickable { x: 0; y: 100; width: 300; height: 100; clip: true; contentHeight: 1000; contentY: 500
                     Rectangle { width: 300; height: 40; color: "lightgray"; Text { objectName: "t"; x: 400; text: "Off to the side" } } })")
            << QStringList{};
        // Scrolled by 20, the row shows its lower half, and the text starts 10 px above the list's
        // edge. Scrolling back reveals it, so the cut is allowed.
        QTest::newRow("half scrolled in its list")
            << QByteArray(R"(Flickable { x: 0; y: 100; width: 300; height: 100; clip: true; contentHeight: 1000; contentY: 20
                     Rectangle { objectName: "row"; width: 300; height: 40; color: "lightgray"; Text { objectName: "t"; x: 10; y: 10; text: "Row" } } })")
            << QStringList{};
        // Three ways to be unseen: a faded ancestor, visible set to false and a transparent
        // colour. Each text sits at x 400 and would be reported if it were checked.
        QTest::newRow("faded out and hidden")
            << QByteArray(R"(Item { opacity: 0; Text { x: 400; text: "Gone" } }
                     Text { visible: false; x: 400; text: "Hidden" }
                     Text { x: 400; text: "Transparent"; color: "transparent" })")
            << QStringList{};
        // The whole panel starts beyond the window's 300 px, so it counts as put away. In the
        // faulty row above, the card was in view and only its text had left.
        QTest::newRow("panel parked off the window")
            << QByteArray(R"(Rectangle { x: 320; y: 10; width: 200; height: 60; color: "lightgray"; Text { text: "Drawer" } })")
            << QStringList{};
    }
    // What is painted above a text hides it: a later sibling, one stacked
    // higher, or one whose ancestor is stacked above the text's; what draws
    // nothing, is faded, lies below or is a layer over the page on purpose
    // does not. The pill holds its text at (40, 20)..(160, 50).
    void textsAreNotCovered_data()
    {
        QTest::addColumn<QByteArray>("scene");
        QTest::addColumn<QStringList>("faults");
        // The literal ends with a line break so that rows can append siblings, which are then
        // painted after the pill.
        const QByteArray pill = R"(Rectangle { objectName: "pill"; x: 20; y: 10; width: 260; height: 50; color: "lightgray"
                     Text { objectName: "t"; x: 20; y: 10; text: "Qibla is found" } }
)";
        // The button covers x 10 to 60 and the text starts at x 40, so its first 20 px are hidden.
        // The round corners do not save it.
        QTest::newRow("a button drawn after the pill")
            << pill + R"(Rectangle { objectName: "back"; x: 10; y: 5; width: 50; height: 50; radius: 25; color: "white" })"
            << QStringList{"pill/t: covered by back"};
        // Declared first, the rail would be painted below the pill, but its z of 1 puts it on top.
        QTest::newRow("a rail declared first but stacked higher")
            << R"(Rectangle { objectName: "rail"; z: 1; x: 50; y: 0; width: 40; height: 300; color: "black" }
)" + pill << QStringList{"pill/t: covered by rail"};
        // The order is decided between the two siblings where the branches part: the Item with z 2
        // against the rail with z 1. The pill's own z of 0 plays no part.
        QTest::newRow("a pill's ancestor stacked above the cover")
            << R"(Item { z: 2; )" + pill + R"(}
                  Rectangle { objectName: "rail"; z: 1; x: 50; y: 0; width: 40; height: 300; color: "black" })"
            << QStringList{};
        // A z orders an item among its siblings only. Here the branches part at the outer Item and
        // the rail, both with z 0, so the later one is on top.
        QTest::newRow("a text's own z does not lift it out of its parent")
            << QByteArray(R"(Item { Rectangle { objectName: "pill"; x: 20; y: 10; width: 260; height: 50; color: "lightgray"
                     Text { objectName: "t"; z: 5; x: 20; y: 10; text: "Qibla is found" } } }
                  Rectangle { objectName: "rail"; x: 50; y: 0; width: 40; height: 300; color: "black" })")
            << QStringList{"pill/t: covered by rail"};
        // A child with a negative z is painted before its parent's own fill, so the pill itself
        // hides the white square.
        QTest::newRow("a cover with a negative z is painted below")
            << QByteArray(R"(Rectangle { objectName: "pill"; x: 20; y: 10; width: 260; height: 50; color: "lightgray"
                     Text { objectName: "t"; x: 20; y: 10; text: "Qibla is found" }
                     Rectangle { z: -1; x: 10; y: 0; width: 50; height: 50; color: "white" } })")
            << QStringList{};
        QTest::newRow("a text over a text")
            << pill + R"(Text { objectName: "other"; x: 70; y: 22; text: "Turn the phone" })"
            << QStringList{"pill/t: covered by other"};
        // The picture is the file that auditScene() writes beside the scene, so it really loads.
        // The next row has the same geometry but no source, and covers nothing.
        QTest::newRow("a picture over the text")
            << pill + R"(Image { objectName: "icon"; x: 50; y: 15; width: 30; height: 30; source: "dot.png" })"
            << QStringList{"pill/t: covered by icon"};
        QTest::newRow("a picture that shows nothing")
            << pill + R"(Image { objectName: "icon"; x: 50; y: 15; width: 30; height: 30; source: "" })"
            << QStringList{};
        // All three lie right over the text, yet a plain Item, a MouseArea and a transparent
        // rectangle paint nothing.
        QTest::newRow("containers and tap areas draw nothing")
            << pill + R"(Item { x: 0; y: 0; width: 300; height: 100
                     MouseArea { anchors.fill: parent; onClicked: {} }
                     Rectangle { anchors.fill: parent; color: "transparent" } })"
            << QStringList{};
        // The third cover is opaque by itself and faded only through its parent, so opacity has to
        // be followed up through the ancestors.
        QTest::newRow("faded and hidden covers")
            << pill + R"(Rectangle { x: 10; y: 5; width: 200; height: 50; color: "white"; opacity: 0 }
                     Rectangle { x: 10; y: 5; width: 200; height: 50; color: "white"; visible: false }
                     Item { opacity: 0.01; Rectangle { x: 10; y: 5; width: 200; height: 50; color: "white" } })"
            << QStringList{};
        // Unclipped, the rectangle would reach from 70 - 80 = -10 to 90 and cross the text. The
        // clip leaves only 70 to 90, below it.
        QTest::newRow("a cover clipped away from the text")
            << pill + R"(Item { x: 0; y: 70; width: 300; height: 100; clip: true
                     Rectangle { objectName: "tall"; y: -80; width: 300; height: 100; color: "white" } })"
            << QStringList{};
        // The text ends at 20 + its height in the window, and the line starts at 19 + that height.
        // This overlap of one pixel must be tolerated.
        QTest::newRow("an edge that only touches the text")
            << QByteArray(R"(Rectangle { objectName: "pill"; x: 20; y: 10; width: 260; height: 50; color: "lightgray"
                     Text { id: t; objectName: "t"; x: 20; y: 10; text: "Qibla is found" } }
                  Rectangle { objectName: "line"; x: 20; y: t.y + t.height + 9; width: 260; height: 2; color: "black" })")
            << QStringList{};
        // The modal property marks the layer as meant to cover the page, although it spans the
        // whole window.
        QTest::newRow("a sheet over the page on purpose")
            << pill + R"(Rectangle { objectName: "sheet"; property bool modal: true; anchors.fill: parent; color: "#66000000"
                     Rectangle { y: 300; width: 300; height: 300; color: "white"
                         Text { objectName: "s"; x: 10; y: 10; text: "Choose" } } })"
            << QStringList{};
        // A notice is let off like a modal layer, as long as it does not also set staying, which
        // the snack bar in the next row does.
        QTest::newRow("a toast over the page for a moment")
            << pill + R"(Rectangle { objectName: "toast"; property bool notice: true; x: 10; y: 15; width: 280; height: 40; color: "#E6222222"
                     Text { x: 10; y: 10; color: "white"; text: "Copied" } })"
            << QStringList{};
        // One with an action stays until dismissed: what it covers stays hidden.
        QTest::newRow("a snack bar that stays over the page")
            << pill + R"(Rectangle { objectName: "snackBar"; property bool notice: true; property bool staying: true
                     x: 10; y: 15; width: 280; height: 40; color: "#323232"
                     Text { x: 10; y: 10; color: "white"; text: "Camera permission is required" } })"
            << QStringList{"pill/t: covered by snackBar"};
        // Being modal excuses the sheet only towards the page under it. Inside the sheet the usual
        // rule holds: the close button, from 5 to 45, is drawn after the text at 10.
        QTest::newRow("a text in a sheet under its button")
            << QByteArray() + R"(Rectangle { objectName: "sheet"; property bool modal: true; anchors.fill: parent; color: "#66000000"
                     Rectangle { objectName: "panel"; y: 300; width: 300; height: 300; color: "white"
                         Text { objectName: "s"; x: 10; y: 10; text: "Choose" }
                         Rectangle { objectName: "close"; x: 5; y: 5; width: 40; height: 40; color: "gray" } } })"
            << QStringList{"sheet/panel/s: covered by sheet/panel/close"};
        // A floating menu over the list's end: a row under it is scrolled
        // out by a person; in a list with nothing to scroll it stays hidden.
        const QByteArray rows = R"(Repeater { model: 8; Rectangle { objectName: "row" + index; width: 300; height: 60; color: "lightgray"
                                       Text { objectName: "t"; x: 10; y: 20; text: "Row " + index } } } } }
                  Rectangle { objectName: "menu"; x: 20; y: 420; width: 260; height: 60; radius: 30; color: "white" })";
        // The braces at the end of rows close the Column and the Flickable opened here. The
        // content is 8 x 60 + 200 = 680 px in a 600 px list, so it can move up by 80, which takes
        // the last row from 420 to 340, clear of the menu.
        QTest::newRow("a row under a floating menu, scrolled out")
            << R"(Flickable { objectName: "list"; width: 300; height: 600; contentHeight: column.height + 200; clip: true
                     Column { id: column; )" + rows
            << QStringList{};
        // Now 480 px of content lie in a 600 px list and nothing scrolls. Row 7 stays at 7 x 60 =
        // 420, exactly under the menu.
        QTest::newRow("a row under a floating menu, in a list that stays")
            << R"(Flickable { objectName: "list"; width: 300; height: 600; contentHeight: 480; clip: true
                     Column { id: column; )" + rows
            << QStringList{"list/row7/t: covered by menu"};
    }
    // The bodies are the same, but there are two slots because each draws its rows from its own
    // data function.
    void textsAreNotCovered() { auditScene(); }
    void textsLieInTheirBoxes() { auditScene(); }

private:
    // The row's scene in the window's root item, audited: the faults found
    // are the row's.
    static void auditScene()
    {
        // The names and types here must match the columns added in the data functions, since the
        // row's values are looked up by them.
        QFETCH(QByteArray, scene);
        QFETCH(QStringList, faults);
        // Declared before the harness, so the scene's files stay on disk until the loaded scene is
        // gone.
        QTemporaryDir dir;
        QImage dot(8, 8, QImage::Format_ARGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(dir.filePath(QStringLiteral("dot.png"))));
        QFile f(dir.filePath(QStringLiteral("Scene.qml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The wrapping Item lets a row hold several top-level items, which become siblings in the
        // order they are written.
        f.write("import QtQuick\nItem {\n" + scene + "\n}\n");
        // Closing flushes the text to disk before the harness reads the file.
        f.close();
        testing::QmlHarness qml;
        // The size is the window that the rows' numbers count on. A scene that does not load fails
        // here with its QML errors, so it cannot pass as one without faults.
        QVERIFY2(qml.load(QUrl::fromLocalFile(f.fileName()), QSize(300, 600)), qPrintable(qml.errors()));
        // The image is not used. Drawing a frame lets Row and Column place their children before
        // the audit reads positions.
        qml.grab();
        QStringList found;
        for (const host::TextFault& fault : host::auditTexts(qml.window()))
            found << fault.item + QStringLiteral(": ") + fault.problem;
        // Joined into one string, so both number and order of the faults count, and a mismatch
        // prints the full texts.
        QCOMPARE(found.join(QLatin1Char('\n')), faults.join(QLatin1Char('\n')));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_text_fit.moc"
