// The nine compass dial designs as the phone's pictures: for each design the
// dial face, the qibla mark, the needle, the lit needle and a round preview
// tile for the design picker, all drawn by the dial kit the watch shares.
#include "lib/generated/asset_catalog.h"
#include "lib/generated/dial_kit.h"

namespace zenvoro {
namespace {
using dial::Design;
using dial::Form;

const bool registered = [] {
    const QSize face(1000, 1000), tile(320, 320);
    for (int i = 0; i < Design::count(); ++i) {
        const QString base = QStringLiteral("asset/image/compass/compass") + QString::number(i + 1);
        auto in = [](QPainter& p, const QSizeF& s) { draw::fitSquare(p, s, 1000); };
        AssetCatalog::add(base + QStringLiteral(".png"), face, [i, in](QPainter& p, const QSizeF& s) {
            in(p, s);
            dial::paintFace(p, Design::at(i), Form::Phone);
        });
        AssetCatalog::add(base + QStringLiteral("_qibla.png"), face, [i, in](QPainter& p, const QSizeF& s) {
            in(p, s);
            dial::paintQiblaMark(p, Design::at(i), Form::Phone);
        });
        AssetCatalog::add(base + QStringLiteral("-arrow.png"), face, [i, in](QPainter& p, const QSizeF& s) {
            in(p, s);
            dial::paintNeedle(p, Design::at(i), Form::Phone, false);
        });
        AssetCatalog::add(base + QStringLiteral("-arrow-active.png"), face, [i, in](QPainter& p, const QSizeF& s) {
            in(p, s);
            dial::paintNeedle(p, Design::at(i), Form::Phone, true);
        });
        AssetCatalog::add(base + QStringLiteral("_pre.png"), tile, [i, in](QPainter& p, const QSizeF& s) {
            in(p, s);
            dial::paintPreview(p, Design::at(i));
        });
    }
    return true;
}();

} // namespace
} // namespace zenvoro
