/*
 * Paints a one-line tag of an arrow, a value, the word "with" and two brand marks, and reports the
 * size that row needs. sizeHint adds up the same widths and gaps that paintEvent steps through
 * from left to right, so a change to one must be made in the other or the row no longer fits its
 * box. The colours start from tone(), which also feeds the background. A unit change of the UI
 * scale asks for both a new size and a repaint.
 */
#include "presentation/widgets/display/score_delta_tag.h"

#include "core/theme/display_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/kestrevan_mark.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

namespace {

// Design sizes in logical pixels at zoom 1.
constexpr double kArrow = 12;
constexpr double kMark = 12;
constexpr double kWordmarkHeight = 10;
constexpr double kWordmarkAspect = 9.6; // the wordmark's 96 × 10 view box
constexpr double kTagPadX = 6;
constexpr double kTagPadY = 3;
constexpr double kTagRadius = 2;

// Serves both measuring and drawing, so the width set aside for the value matches the heavier
// weight it is painted in.
TextStyle deltaValueStyle(QRgb tone)
{
    TextStyle s = DsType::smallTabular().withColor(tone);
    s.weight = 600;
    return s;
}

const QString kWith = QStringLiteral("with");

} // namespace

ScoreDeltaTag::ScoreDeltaTag(const QString &value, bool positive, QWidget *parent)
    : QWidget(parent), m_value(value), m_positive(positive)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(value + QStringLiteral(" with Kestrevan"));
    // The size hint depends on the zoom: updateGeometry makes the parent layout ask for it again,
    // and update repaints even if the size stays the same.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QRgb ScoreDeltaTag::tone() const
{
    return m_positive ? scoreDeltaTagStyle().positive : scoreDeltaTagStyle().negative;
}

// Mixes each channel by hand into an opaque colour, so the result does not depend on what lies
// behind the tag. A tone channel of 200 over a base channel of 20 gives 20 + 18 = 38.
QRgb ScoreDeltaTag::fill() const
{
    const QColor t = QColor::fromRgba(tone());
    const QColor b = QColor::fromRgba(scoreDeltaTagStyle().base);
    auto mix = [](int top, int bottom) { return static_cast<int>(std::lround(top * 0.1 + bottom * 0.9)); };
    return qRgba(mix(t.red(), b.red()), mix(t.green(), b.green()), mix(t.blue(), b.blue()), 255);
}

QSize ScoreDeltaTag::sizeHint() const
{
    // In painting order: arrow, 4, value, 6, "with", 4, mark, 4, wordmark. At zoom 1 the wordmark
    // takes 10 × 9.6 = 96.
    const double content = zoomed(kArrow) + zoomed(4) + TextPainter::width(deltaValueStyle(tone()), m_value) + zoomed(6) +
                           TextPainter::width(DsType::small(), kWith) + zoomed(4) + KestrevanMark::boxFor(zoomed(kMark)).width() +
                           zoomed(4) + zoomed(kWordmarkHeight) * kWordmarkAspect;
    // The wordmark needs no entry here: its 10 units are less than the arrow's 12.
    const double line = std::max({DsType::small().lineHeight(), zoomed(kArrow), zoomed(kMark)});
    return {static_cast<int>(std::ceil(content + 2 * zoomed(kTagPadX))), static_cast<int>(std::ceil(line + 2 * zoomed(kTagPadY)))};
}

void ScoreDeltaTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on the outline, so the half-pixel inset keeps the whole border
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(tone()), 1));
    painter.setBrush(QColor::fromRgba(fill()));
    painter.drawRoundedRect(box, zoomed(kTagRadius), zoomed(kTagRadius));

    const double mid = height() / 2.0;
    double x = zoomed(kTagPadX);
    // The arrow, turned half a turn when the change is negative.
    const QRectF arrow(x, mid - zoomed(kArrow) / 2, zoomed(kArrow), zoomed(kArrow));
    // The rotation has to turn about the arrow's own centre, and the restore keeps it from the
    // text that follows.
    painter.save();
    painter.translate(arrow.center());
    painter.rotate(arrowRotation());
    SvgIcon::paint(painter, QRectF(-arrow.width() / 2, -arrow.height() / 2, arrow.width(), arrow.height()), kArrowPath,
                   tone());
    painter.restore();
    x += zoomed(kArrow) + zoomed(4);

    const TextStyle valueText = deltaValueStyle(tone());
    const double valueWidth = TextPainter::width(valueText, m_value);
    // Both texts get boxes of this one height around the middle, so they line up although their
    // weights differ.
    const double line = DsType::small().lineHeight();
    TextPainter::draw(painter, QRectF(x, mid - line / 2, valueWidth, line), Qt::AlignLeft | Qt::AlignVCenter, m_value,
                      valueText);
    x += valueWidth + zoomed(6);
    const double withWidth = TextPainter::width(DsType::small(), kWith);
    TextPainter::draw(painter, QRectF(x, mid - line / 2, withWidth, line), Qt::AlignLeft | Qt::AlignVCenter, kWith,
                      DsType::small());
    x += withWidth + zoomed(4);
    const QSizeF mark = KestrevanMark::boxFor(zoomed(kMark));
    KestrevanMark::paint(painter, QRectF(QPointF(x, mid - mark.height() / 2), mark),
                         scoreDeltaTagStyle().brand, false);
    x += mark.width() + zoomed(4);
    const QSizeF word(zoomed(kWordmarkHeight) * kWordmarkAspect, zoomed(kWordmarkHeight));
    // The image is requested with the screen's pixel ratio, while the target rectangle stays in
    // logical pixels.
    const qreal ratio = devicePixelRatioF();
    painter.drawImage(QRectF(QPointF(x, mid - word.height() / 2), word),
                      SvgIcon::image(kWordmarkPath, word, scoreDeltaTagStyle().brand, ratio));
}

} // namespace kestrevan
