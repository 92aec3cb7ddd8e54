/*
 * Checks an item tile with a hover read-out, from the bare placement arithmetic up to the live
 * widget in a window. The layout cases pass plain rectangles in the anchor's own coordinates and
 * need no fixture. The widget cases send synthetic enter and leave events and drain the event loop
 * before looking at the result, because hover state changes one turn late. The item table is
 * reached through static calls, so the fixture resets it before and after each test.
 */
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tile.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tip_layout.h"

#include "core/utils/game_data/key_item_helper.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "pga_v3_test_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace kestrevan;

TEST(PgaV3ItemTipLayoutTest, PlacesTheReadOutAboveItsAnchorInsideTheBounds)
{
    const QSizeF child(100, 30);
    // The anchor is 48 px, so a 100 x 30 child is centred at x = (48 - 100) / 2 = -26 and stands
    // at y = -8 - 30 = -38. When the limits conflict, the left one wins: in the last row the
    // bounds end at x = 70, which would give 70 - 4 - 100 = -34, but the left limit of -10 + 4 =
    // -6 is kept.
    const struct {
        const char *name;
        std::optional<QRectF> bounds;
        QSizeF child;
        QPointF at;
        std::optional<double> maxWidth;
    } rows[] = {
        {"no bounds: centred, unclamped", std::nullopt, child, {-26, -38}, std::nullopt},
        {"room everywhere: centred 8 px above", QRectF(-500, -500, 2000, 2000), child, {-26, -38}, 1992},
        {"left edge: 4 px inside", QRectF(-10, -200, 1000, 1000), child, {-6, -38}, 992},
        {"right edge: 4 px inside", QRectF(-900, -200, 960, 1000), child, {-44, -38}, 952},
        {"near the top: pushed to top + 4", QRectF(-500, -20, 2000, 2000), child, {-26, -16}, 1992},
        {"narrow bounds: width limited, left + 4", QRectF(-10, -200, 80, 1000), QSizeF(72, 30), {-6, -38}, 72},
        {"narrower than the child: left + 4", QRectF(-10, -200, 80, 1000), child, {-6, -38}, 72},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const PgaV3ItemTipLayout layout{row.bounds, 48};
        EXPECT_EQ(layout.childPosition(row.child), row.at);
        // The width allowance is the bounds' width less 4 px on each side, so 2000 gives 1992.
        // Without bounds there is no allowance, which is nullopt and not 0.
        EXPECT_EQ(layout.maxChildWidth(), row.maxWidth);
    }
    // A top limit can push the read-out over its anchor: nothing limits it from below.
    EXPECT_EQ((PgaV3ItemTipLayout{QRectF(-500, 40, 2000, 2000), 48}.childPosition(child).y()), 44);
    // 4 - 8 would be negative, so the allowance stops at 0.
    EXPECT_EQ((PgaV3ItemTipLayout{QRectF(0, 0, 4, 4), 48}.maxChildWidth()), 0.0);

    const PgaV3ItemTipLayout a{QRectF(0, 0, 100, 100), 48};
    EXPECT_FALSE(a.shouldRelayout(a));
    // A change of anchor size alone, or of bounds alone, has to cause a new layout.
    EXPECT_TRUE((PgaV3ItemTipLayout{QRectF(0, 0, 100, 100), 18}.shouldRelayout(a)));
    EXPECT_TRUE((PgaV3ItemTipLayout{std::nullopt, 48}.shouldRelayout(a)));
}

namespace {

class PgaV3ItemTileTest : public test::PgaV3KitTest {
protected:
    PgaV3ItemTileTest() { KeyItemHelper::resetForTesting(); }
    ~PgaV3ItemTileTest() override { KeyItemHelper::resetForTesting(); }

    // Loads an item table that maps ids to the given icon paths.
    void loadItems(const QByteArray &json)
    {
        // The path must be set before initialize(), which reads the table and reports back later
        // through the callback.
        KeyItemHelper::setAssetPathForTesting(dir.write(QStringLiteral("items.json"), json));
        bool done = false;
        KeyItemHelper::initialize(&context, [&](const GameDataLoadResult &) { done = true; });
        // The callback writes to a local by reference, so the helper must not return before it has
        // run.
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        ASSERT_TRUE(KeyItemHelper::isLoaded());
    }

    QObject context;
    test::TempDir dir;
};

} // namespace

TEST_F(PgaV3ItemTileTest, BadgeInitialsAndTime)
{
    // The arguments are name, time in seconds, item id and count. A count of 1 gives no badge, and
    // 65 s reads as 1:05.
    PgaV3ItemTile single(QStringLiteral("Blink Dagger"), 65, 1, 1);
    PgaV3ItemTile three(QStringLiteral("Tango"), 0, 44, 3);
    EXPECT_EQ(single.badgeText(), QString());
    EXPECT_EQ(three.badgeText(), QStringLiteral("×3"));
    EXPECT_EQ(single.timeText(), QStringLiteral("1:05"));

    const struct {
        const char *name;
        QString text;
        QString initials;
    } rows[] = {
        {"spaces around and between", QStringLiteral("  Black  King Bar "), QStringLiteral("BK")},
        {"one word", QStringLiteral("blink"), QStringLiteral("B")},
        {"tabs and line breaks", QStringLiteral("\tmanta\nstyle"), QStringLiteral("MS")},
        {"empty", QString(), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The first letters of the first two words, in upper case; runs of white space count as
        // one break, so the double space after "Black" adds no empty word.
        EXPECT_EQ(PgaV3ItemTile::initials(row.text), row.initials);
    }
}

TEST_F(PgaV3ItemTileTest, IconSources)
{
    QImage real(8, 8, QImage::Format_ARGB32);
    real.fill(Qt::red);
    const QString realPath = dir.filePath(QStringLiteral("real.png"));
    ASSERT_TRUE(real.save(realPath));
    // This file exists but cannot be decoded, which separates a failed load from a picture that is
    // not there at all.
    const QString brokenPath = dir.write(QStringLiteral("broken.png"), QByteArray("not a picture"));
    loadItems(QStringLiteral(R"({"1": {"name": "Blink Dagger", "icon_url": "assets/images/items/blink.png"},
                                  "2": {"name": "Broken", "icon_url": "%1"},
                                  "3": {"name": "Real", "icon_url": "%2"}})")
                  .arg(brokenPath, realPath)
                  .toUtf8());

    // The id is tried against the table, but an unknown id is not the end: 999 has no entry, yet
    // "blink dagger" matches entry 1 by name whatever its case. Only when both miss is there no
    // icon.
    const struct {
        const char *name;
        QString item;
        qint64 id;
        PgaV3ItemTile::Icon icon;
    } rows[] = {
        {"the item's own picture", QStringLiteral("Real"), 3, PgaV3ItemTile::Icon::picture},
        {"no art shipped: our own drawn one", QStringLiteral("Blink Dagger"), 1, PgaV3ItemTile::Icon::drawn},
        {"found by name", QStringLiteral("blink dagger"), 999, PgaV3ItemTile::Icon::drawn},
        {"a file that does not load", QStringLiteral("Broken"), 2, PgaV3ItemTile::Icon::failed},
        {"no mapping", QStringLiteral("Mystery Box"), 12345, PgaV3ItemTile::Icon::none},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        PgaV3ItemTile tile(row.item, 0, row.id);
        EXPECT_EQ(tile.icon(), row.icon);
    }
    // The failed one paints the plain fill, the unmapped one the gradient.
    PgaV3ItemTile failed(QStringLiteral("Broken"), 0, 2);
    PgaV3ItemTile unmapped(QStringLiteral("Mystery Box"), 0, 12345);
    // These tiles have no parent or layout, so they need a size before grab() can paint them at
    // their real one.
    for (PgaV3ItemTile *tile : {&failed, &unmapped})
        tile->resize(tile->sizeHint());
    const QImage plain = failed.grab().toImage();
    const QImage gradient = unmapped.grab().toImage();
    // Two points on one diagonal, 40 px apart each way: a plain fill gives them the same colour, a
    // diagonal change of colour does not.
    const QPoint topLeft(4, 6), bottomRight(44, 46);
    EXPECT_EQ(plain.pixel(topLeft), plain.pixel(bottomRight));
    EXPECT_NE(gradient.pixel(topLeft), gradient.pixel(bottomRight));
}

TEST_F(PgaV3ItemTileTest, HoverIsAppliedAfterTheTurnAndReEnteringChangesNothing)
{
    QWidget window;
    window.resize(400, 300);
    // The window owns the tile. At y = 150 there is room for the read-out above it.
    auto *tile = new PgaV3ItemTile(QStringLiteral("Black King Bar"), 1234, 116, 1, &window);
    tile->move(100, 150);
    window.show();

    enter(*tile);
    // The event has been delivered by now, but the tile only notes the wish and applies it when
    // the loop turns.
    EXPECT_FALSE(tile->hovered());
    test::drainEvents();
    ASSERT_TRUE(tile->hovered());
    EXPECT_EQ(tile->hoverRebuilds(), 1);
    ASSERT_NE(tile->tooltip(), nullptr);
    // 1234 s is 20 min and 34 s.
    EXPECT_EQ(tile->tooltip()->texts(), QStringList({QStringLiteral("Black King Bar"), QStringLiteral("20:34")}));
    EXPECT_EQ(tile->tooltip()->parentWidget(), &window) << "in the window's overlay, not clipped by the tile";
    advance(170); // the next frame after 150 ms
    EXPECT_DOUBLE_EQ(tile->hoverProgress(), 1.0);
    EXPECT_EQ(tile->tileRect().top(), 0) << "risen by 2 px";

    // Both events arrive before the loop turns, so the state asked for at the end equals the one
    // already applied.
    leave(*tile);
    enter(*tile);
    test::drainEvents();
    EXPECT_TRUE(tile->hovered());
    EXPECT_EQ(tile->hoverRebuilds(), 1) << "no change for a leave and re-enter in one turn";

    leave(*tile);
    test::drainEvents();
    EXPECT_FALSE(tile->hovered());
    EXPECT_EQ(tile->tooltip(), nullptr);
    // The read-out is gone, but the measured bounds are not cleared with it.
    EXPECT_TRUE(tile->bounds().has_value()) << "bounds keep their last value";
}

TEST_F(PgaV3ItemTileTest, BoundsAreTheWindowCutToTheScrollArea)
{
    QWidget window;
    window.resize(600, 400);
    auto *area = new QScrollArea(&window);
    area->setGeometry(50, 100, 300, 200);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    // Wider than the 300 px area, so the area scrolls sideways and a scroll bar may take part of
    // its height. That is why the expected rectangle is read from the viewport and not written as
    // 300 x 200.
    content->resize(800, 200);
    auto *tile = new PgaV3ItemTile(QStringLiteral("Aghanim's Scepter"), 900, 108, 1, content);
    tile->move(0, 120);
    area->setWidget(content);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return tile->isVisible(); }));

    PgaV3ItemTile loose(QStringLiteral("Loose"), 0, 1);
    EXPECT_EQ(loose.measureBounds(), std::nullopt) << "not laid out in a window";

    // The viewport, in the tile's own coordinates (its resting box starts 2 px down).
    const QPoint origin = tile->mapTo(&window, QPoint(0, 0)) + QPoint(0, 2);
    const QRect viewport(area->viewport()->mapTo(&window, QPoint(0, 0)), area->viewport()->size());
    // Moving by -origin turns window coordinates into the tile's. The tile rests at (50, 100 + 120
    // + 2) = (50, 222), so the viewport's corner (50, 100) becomes (0, -122).
    EXPECT_EQ(tile->measureBounds(), QRectF(viewport.translated(-origin)));

    enter(*tile);
    test::drainEvents();
    ASSERT_NE(tile->tooltip(), nullptr);
    // At the list's left edge the read-out sits 4 px inside the list, not centred.
    const QRect shown = tile->tooltip()->geometry();
    EXPECT_EQ(shown.left(), viewport.left() + 4);
    // QRect::bottom() is the last row inside the rectangle, so the edge itself is one further
    // down.
    EXPECT_EQ(shown.bottom() + 1, origin.y() - 8);
}
