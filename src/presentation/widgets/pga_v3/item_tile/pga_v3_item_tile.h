#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion_aids/hover_intent.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tip_layout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace kestrevan {

class PgaV3TipCard;

// One purchased key item: a 48 × 48 icon tile with a count badge, and on hover a read-out of its
// name and purchase time above it, kept inside the window and the enclosing scroll area.
class PgaV3ItemTile : public QWidget, public HoverIntent {
    Q_OBJECT

public:
    static constexpr double kTile = 48;
    // How far the tile rises while hovered.
    static constexpr double kLift = 2;
    // How far the badge sticks out past the tile's right and bottom edges.
    static constexpr double kBadgeOverhang = 3;
    static constexpr std::chrono::milliseconds kHoverChange{150};

    // Where the picture comes from.
    enum class Icon {
        picture, // the item's own picture file
        drawn,   // no file for a mapped item: our own drawn picture
        failed,  // the file would not load: the initials on the plain fill
        none,    // no mapping: the initials on the gradient
    };

    PgaV3ItemTile(const QString &name, int timeSeconds, qint64 itemId, int count = 1, QWidget *parent = nullptr);
    ~PgaV3ItemTile() override;

    // Up to two initials: the first letters of the first two words, upper-cased.
    static QString initials(const QString &name);
    // The picture behind an icon path: the file (a resource when the path is relative), else our
    // own drawn one for `seedText`; a null image when a file is there but does not load.
    static QImage loadIcon(const QString &path, const QString &seedText, bool *drawn = nullptr);

    QString name() const { return m_name; }
    std::optional<QString> iconPath() const { return m_iconPath; }
    Icon icon() const { return m_icon; }
    // "×3"; empty for a single item.
    QString badgeText() const;
    QString timeText() const;
    // The visible area in the tile's own coordinates, as measured when the pointer last entered.
    std::optional<QRectF> bounds() const { return m_bounds; }
    // Measures the visible area now: the window, cut to the enclosing scroll area's viewport.
    std::optional<QRectF> measureBounds() const;
    PgaV3ItemTipLayout tipLayout() const;
    // The read-out while it is shown.
    PgaV3TipCard *tooltip() const;
    // The tile's box now (it rises while hovered).
    QRectF tileRect() const;
    double hoverProgress() const { return m_hover.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void hoverApplied() override;

private:
    void showTooltip();
    // The tile's resting box, the origin of its own coordinates.
    QPointF tileOrigin() const;

    QString m_name;
    int m_timeSeconds;
    int m_count;
    QString m_initials;
    std::optional<QString> m_iconPath;
    Icon m_icon = Icon::none;
    QImage m_image;
    std::optional<QRectF> m_bounds;
    AnimationValue m_hover;
    QPointer<PgaV3TipCard> m_tooltip;
};

} // namespace kestrevan
