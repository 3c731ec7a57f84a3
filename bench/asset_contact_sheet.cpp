// Writes a contact sheet of every drawn asset so people can look at them:
//   asset_contact_sheet [out.png] [filter] [tile size]
// (default out/assets.png; a filter keeps paths that contain it).
#include "lib/generated/asset_catalog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

using namespace zenvoro;

int main(int argc, char** argv)
{
    // Fonts and text drawing need a QGuiApplication, even though no window is ever shown.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out/assets.png");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QStringList paths;
    for (const QString& p : AssetCatalog::paths())
        if (filter.isEmpty() || p.contains(filter))
            paths.append(p);

    // Text that is not a number reads as 0, so it ends up at the 60 pixel floor like any smaller
    // size.
    const int box = argc > 3 ? std::max(60, QString::fromLocal8Bit(argv[3]).toInt()) : 180;
    // The default tile of 180 gives a cell of 220 and 1600 / 220 = 7 columns, a sheet 1540 wide.
    // Very large tiles still get two columns, so the sheet can then grow past 1600.
    const int cell = box + 40, label = 34, cols = std::max(2, 1600 / cell);
    // Rounds up, so a part-filled last row counts: 10 paths in 7 columns give (10 + 6) / 7 = 2
    // rows.
    const int rows = (int(paths.size()) + cols - 1) / cols;
    // At least one row is kept, because a filter that matches nothing would otherwise give a null
    // image that cannot be painted or saved.
    QImage sheet(cols * cell, std::max(1, rows) * (cell + label), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xF2, 0xF2, 0xF0));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont f(QStringLiteral("Montserrat"));
    f.setPixelSize(11);
    p.setFont(f);
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        const int x = (i % cols) * cell, y = (i / cols) * (cell + label);
        const QRect frame(x + (cell - box) / 2, y + 10, box, box);
        // Checkerboard behind, so white and transparent parts stay visible.
        for (int cy = 0; cy < box; cy += 12)
            for (int cx = 0; cx < box; cx += 12)
                p.fillRect(QRect(frame.x() + cx, frame.y() + cy, 12, 12),
                           ((cx + cy) / 12) % 2 ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xC4, 0xC4, 0xC4));
        QSize natural = AssetCatalog::naturalSize(path);
        // Rendered at twice the shown size and scaled down when drawn, which keeps edges fine. A
        // 300 x 100 asset in a 180 tile is rendered at 360 x 120, shown at 180 x 60 and set 60
        // down to centre it.
        QSize target = natural.scaled(box * 2, box * 2, Qt::KeepAspectRatio);
        const QImage img = AssetCatalog::render(path, target);
        const QSize shown = natural.scaled(box, box, Qt::KeepAspectRatio);
        p.drawImage(QRect(frame.x() + (box - shown.width()) / 2, frame.y() + (box - shown.height()) / 2, shown.width(),
                          shown.height()),
                    img);
        p.setPen(QColor(0x22, 0x22, 0x22));
        QString name = path;
        name.remove(QStringLiteral("asset/image/"));
        p.drawText(QRect(x + 4, y + 12 + box, cell - 8, label), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   name + QStringLiteral("  ") + QString::number(natural.width()) + QLatin1Char('x') +
                       QString::number(natural.height()));
    }
    // The painter must let go of the image before it is saved.
    p.end();
    // Saving does not create missing folders, so the output's folder is made first.
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (!sheet.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s: %d assets\n", qPrintable(out), int(paths.size()));
    return 0;
}
