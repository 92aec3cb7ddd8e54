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
constexpr double kPadX = 6;
constexpr double kPadY = 3;
constexpr double kRadius = 2;

double z(double v)
{
    return v * UiScale::instance().zoom();
}

TextStyle valueStyle(QRgb tone)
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
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QRgb ScoreDeltaTag::tone() const
{
    return m_positive ? scoreDeltaTagStyle().positive : scoreDeltaTagStyle().negative;
}

QRgb ScoreDeltaTag::fill() const
{
    const QColor t = QColor::fromRgba(tone());
    const QColor b = QColor::fromRgba(scoreDeltaTagStyle().base);
    auto mix = [](int top, int bottom) { return static_cast<int>(std::lround(top * 0.1 + bottom * 0.9)); };
    return qRgba(mix(t.red(), b.red()), mix(t.green(), b.green()), mix(t.blue(), b.blue()), 255);
}

QSize ScoreDeltaTag::sizeHint() const
{
    const double content = z(kArrow) + z(4) + TextPainter::width(valueStyle(tone()), m_value) + z(6) +
                           TextPainter::width(DsType::small(), kWith) + z(4) + KestrevanMark::boxFor(z(kMark)).width() +
                           z(4) + z(kWordmarkHeight) * kWordmarkAspect;
    const double line = std::max({DsType::small().lineHeight(), z(kArrow), z(kMark)});
    return {static_cast<int>(std::ceil(content + 2 * z(kPadX))), static_cast<int>(std::ceil(line + 2 * z(kPadY)))};
}

void ScoreDeltaTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(tone()), 1));
    painter.setBrush(QColor::fromRgba(fill()));
    painter.drawRoundedRect(box, z(kRadius), z(kRadius));

    const double mid = height() / 2.0;
    double x = z(kPadX);
    // The arrow, turned half a turn when the change is negative.
    const QRectF arrow(x, mid - z(kArrow) / 2, z(kArrow), z(kArrow));
    painter.save();
    painter.translate(arrow.center());
    painter.rotate(arrowRotation());
    SvgIcon::paint(painter, QRectF(-arrow.width() / 2, -arrow.height() / 2, arrow.width(), arrow.height()), kArrowPath,
                   tone());
    painter.restore();
    x += z(kArrow) + z(4);

    const TextStyle valueText = valueStyle(tone());
    const double valueWidth = TextPainter::width(valueText, m_value);
    const double line = DsType::small().lineHeight();
    TextPainter::draw(painter, QRectF(x, mid - line / 2, valueWidth, line), Qt::AlignLeft | Qt::AlignVCenter, m_value,
                      valueText);
    x += valueWidth + z(6);
    const double withWidth = TextPainter::width(DsType::small(), kWith);
    TextPainter::draw(painter, QRectF(x, mid - line / 2, withWidth, line), Qt::AlignLeft | Qt::AlignVCenter, kWith,
                      DsType::small());
    x += withWidth + z(4);
    const QSizeF mark = KestrevanMark::boxFor(z(kMark));
    KestrevanMark::paint(painter, QRectF(QPointF(x, mid - mark.height() / 2), mark),
                         scoreDeltaTagStyle().brand, false);
    x += mark.width() + z(4);
    const QSizeF word(z(kWordmarkHeight) * kWordmarkAspect, z(kWordmarkHeight));
    const qreal ratio = devicePixelRatioF();
    painter.drawImage(QRectF(QPointF(x, mid - word.height() / 2), word),
                      SvgIcon::image(kWordmarkPath, word, scoreDeltaTagStyle().brand, ratio));
}

} // namespace kestrevan
