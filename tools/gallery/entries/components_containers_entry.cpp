// Panels in each option, a glass panel over colour, and hover cards below and above their targets.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/ds_type.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QPainter>

namespace kestrevan::gallery {
namespace {

// Two lines of sample content.
class SampleContent final : public QWidget {
public:
    SampleContent(QString title, QString body) : m_title(std::move(title)), m_body(std::move(body)) {}
    // The title takes the first 22 pixels and the body runs from 24 to 44, so this height is
    // exactly what the painting needs. Changing one of the two line boxes means changing this
    // value too.
    QSize sizeHint() const override { return {200, 44}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Both lines span the current width and not the hinted 200, so the content follows a panel
        // that gives it more room.
        TextPainter::draw(p, QRectF(0, 0, width(), 22), Qt::AlignLeft | Qt::AlignTop, m_title,
                          DsType::title());
        TextPainter::draw(p, QRectF(0, 24, width(), 20), Qt::AlignLeft | Qt::AlignTop, m_body,
                          DsType::body());
    }

private:
    QString m_title;
    QString m_body;
};

// A target tile for the hover cards.
class Tile final : public QWidget {
public:
    explicit Tile(QString label) : m_label(std::move(label)) {}
    // Gives the hover container a size to build its own hint on, and the page positions the three
    // targets from that hint.
    QSize sizeHint() const override { return {120, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Fill and border use the same rectangle and the same cut, so the corners match. The
        // border is drawn second and on the inside, so it lies over the fill and stays within the
        // widget.
        p.fillPath(CutShapeBorder::pathFor(rect(), CutShapeBorder::kCutDefault),
                   QColor::fromRgba(palette::raised));
        CutShapeBorder(CutShapeBorder::kCutDefault, BorderSide::inside(palette::accent, 1)).paint(p, rect());
        TextPainter::draw(p, rect(), Qt::AlignCenter, m_label, AppTextStyles::chip());
    }

private:
    QString m_label;
};

// Colour behind the glass panel, so its blur shows.
class ColourField final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor::fromRgba(palette::surface));
        const QRgb colours[] = {palette::accent, palette::danger, palette::positive, palette::caution};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor::fromRgba(colours[i]));
            p.setPen(Qt::NoPen);
            // Centres lie at x = 40, 110, 180 and 250, with y alternating between 40 and 100. With
            // a radius of 34 the circles span 6 to 284 across and 6 to 134 down, inside the 340 by
            // 160 that the page gives this widget.
            p.drawEllipse(QPointF(40 + i * 70, 40 + (i % 2) * 60), 34, 34);
        }
        p.setPen(QColor::fromRgba(palette::textBright));
        p.setFont(AppTextStyles::headline().font());
        // The rectangle is inset by 12 on the left and 8 at the bottom, which puts the text in the
        // lower left corner, below the circles.
        p.drawText(rect().adjusted(12, 0, 0, -8), Qt::AlignBottom | Qt::AlignLeft,
                   QStringLiteral("BEHIND THE GLASS"));
    }
};

// Joins title and body with a line break into one text widget in a single style. The result has no
// parent yet, so the caller has to hand it on, as the hover containers below do.
QWidget *tooltipContent(const QString &title, const QString &body)
{
    return new StyledText(title + QStringLiteral("\n") + body,
                          DsType::small().withColor(palette::textPrimary));
}

// A caption and the options for one sample panel. The page splits the two into parallel lists, so
// the caption at index i belongs to the panel at index i.
struct Panel {
    QString name;
    CustomContainerOptions options;
};

// Creates panels, the glass sample and three hover targets in the constructor, then places them in
// arrange. The panels flow from left to right and wrap, the glass section follows beneath them,
// and two of the hover targets are tied to the window's bottom edge. The show event then simulates
// the pointer, so the cards open without a real one.
class ContainersPage final : public ComponentsPage {
public:
    ContainersPage() : ComponentsPage(QStringLiteral("Containers and hover cards"))
    {
        // Each entry sets only the options it demonstrates and leaves the rest at their defaults.
        // The alignment point (0, 0) stands for the centre, as the caption of the fixed panel
        // says.
        const Panel panels[] = {
            {QStringLiteral("DEFAULT"), {}},
            {QStringLiteral("GRADIENT"), {.showGradient = true}},
            {QStringLiteral("TRANSPARENT + GRADIENT"), {.isTransparent = true, .showGradient = true}},
            {QStringLiteral("INNER SHADOW"), {.hasInnerShadow = true}},
            {QStringLiteral("BORDER, RADIUS 8"), {.borderRadius = 8.0, .borderColor = palette::hairline}},
            {QStringLiteral("FIXED 320 × 140, CENTRED"),
             {.width = 320.0, .height = 140.0, .alignment = QPointF(0, 0), .hasInnerShadow = true}},
        };
        for (const Panel &panel : panels) {
            m_names.append(panel.name);
            m_panels.append(new CustomContainer(
                new SampleContent(QStringLiteral("Session summary"), QStringLiteral("3 matches · 2 wins")),
                panel.options, this));
        }
        // Created before the glass panel on purpose: Qt stacks later siblings on top, so the glass
        // ends up over the colour. The class declares no constructor taking a parent, hence the
        // separate setParent.
        m_field = new ColourField;
        m_field->setParent(this);
        m_glass = new CustomContainer(
            new SampleContent(QStringLiteral("Glass"), QStringLiteral("blur σ 75, no fill")),
            {.borderColor = palette::hairline, .isGlass = true}, this);
        m_below = new CustomHoverContainer(
            new Tile(QStringLiteral("CARD BELOW")),
            tooltipContent(QStringLiteral("Anti-Mage"), QStringLiteral("12 games · 58% win rate")),
            std::nullopt, this);
        m_above = new CustomHoverContainer(
            new Tile(QStringLiteral("CARD ABOVE")),
            tooltipContent(QStringLiteral("Invoker"),
                           QStringLiteral("Less than 190 px below: the card goes above.")),
            260.0, this);
        m_edge = new CustomHoverContainer(
            new Tile(QStringLiteral("RIGHT EDGE")),
            tooltipContent(QStringLiteral("Clamped"), QStringLiteral("Shifted left to end at the edge.")),
            260.0, this);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        double x = left;
        double rowHeight = 0;
        for (int i = 0; i < m_panels.size(); ++i) {
            const QSize hint = m_panels[i]->sizeHint();
            // Wraps before placing a panel that would cross the right margin. With a width of
            // 1280, a margin of 30 and panels 380 wide, panels start at 30, 442 and 854. The third
            // ends at 1234, within the limit of 1250, and the next would start at 1266 and so
            // opens a new row.
            if (x + hint.width() > width() - left) {
                x = left;
                y += rowHeight + 44;
                rowHeight = 0;
            }
            caption({x, y}, m_names[i]);
            m_panels[i]->setGeometry(int(x), int(y + 22), hint.width(), hint.height());
            x += hint.width() + 32;
            // The row is as high as its tallest panel plus the 22 pixels for the caption. It is
            // reset on each wrap, so a tall panel does not stretch the rows after it.
            rowHeight = std::max<double>(rowHeight, hint.height() + 22);
        }
        y += rowHeight + 44;
        caption({left, y}, QStringLiteral("GLASS OVER COLOUR"));
        m_field->setGeometry(int(left), int(y + 22), 340, 160);
        // The glass starts 150 pixels into the 340-pixel field and is 280 wide, so 190 of its
        // pixels lie over colour and the last 90 over the plain page. That shows the blur and its
        // absence side by side.
        m_glass->setGeometry(int(left + 150), int(y + 52), 280, 100);
        caption({left + 480, y}, QStringLiteral("HOVER CARDS"));
        const QSize tile = m_below->sizeHint();
        m_below->setGeometry(int(left + 480), int(y + 22), tile.width(), tile.height());
        // Measured from the bottom of the page: even without the tile's own height only 150 pixels
        // remain below its top, less than the 190 named in the card's text, so the card has to
        // open upwards.
        m_above->setGeometry(int(left + 700), int(height() - 150), tile.width(), tile.height());
        // Sits 8 pixels from the right edge, too close for a wide card to line up with the tile,
        // so the card must shift left.
        m_edge->setGeometry(int(width() - tile.width() - 8), int(height() - 70), tile.width(), tile.height());
    }

    // The base class handles the show first, then each target gets an enter event. No leave event
    // follows here, so the three cards can stay open together, which a single real pointer could
    // not achieve.
    void showEvent(QShowEvent *event) override
    {
        ComponentsPage::showEvent(event);
        // The pointer over each target: the cards come after the next turn of the event loop.
        for (QWidget *target : {static_cast<QWidget *>(m_below), static_cast<QWidget *>(m_above),
                                static_cast<QWidget *>(m_edge)}) {
            // The three points are the local, window and global positions, and only the global one
            // is converted. The event can live on the stack because sendEvent delivers it before
            // returning, whereas a posted event would have to be allocated on the heap.
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), target->mapToGlobal(QPointF(4, 4)));
            QCoreApplication::sendEvent(target, &enter);
        }
    }

private:
    QStringList m_names;
    QList<CustomContainer *> m_panels;
    QWidget *m_field;
    CustomContainer *m_glass;
    CustomHoverContainer *m_below;
    CustomHoverContainer *m_above;
    CustomHoverContainer *m_edge;
};

const Registration kContainers({
    QStringLiteral("components_containers"),
    QStringLiteral(
        "Panels: fill, gradient, inner shadow, border, fixed size, glass; hover cards below and above"),
    kWindowSizes,
    [] { return std::make_unique<ContainersPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
