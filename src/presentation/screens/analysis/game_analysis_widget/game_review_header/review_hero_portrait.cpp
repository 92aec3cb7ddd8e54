/*
 * Shows a hero picture in a small bordered square. The file is read once in the constructor, and a
 * null m_image is the single sign for both no file and a failed read, used by showsFill() and
 * paintEvent() alike. A change of scale only asks for a new size and a repaint, as the kept image
 * is fitted at paint time.
 */
#include "presentation/screens/analysis/game_analysis_widget/game_review_header/review_hero_portrait.h"

#include "core/theme/match_history_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/hero_portrait.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace kestrevan {

ReviewHeroPortrait::ReviewHeroPortrait(const QString &file, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ga-header-hero-portrait"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!file.isEmpty()) {
        // A picture that does not load shows the plain fill.
        QImageReader reader(file);
        m_image = reader.read();
    }
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QSize ReviewHeroPortrait::sizeHint() const
{
    return {zoomedPx(kSize), zoomedPx(kSize)};
}

void ReviewHeroPortrait::paintEvent(QPaintEvent *)
{
    const GameReviewHeaderStyle &st = gameReviewHeaderStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel in, so the 1 pixel stroke, centred on its path, stays within the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(st.portraitBorder), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, zoomed(kRadius), zoomed(kRadius));

    const double inset = zoomed(kInset);
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath clip;
    clip.addRoundedRect(inner, zoomed(kInnerRadius), zoomed(kInnerRadius));
    // Set after the border is drawn, so it rounds only the fill or picture and does not cut the
    // border.
    painter.setClipPath(clip);
    if (m_image.isNull()) {
        painter.fillRect(inner, QColor::fromRgba(st.portraitFill));
        return;
    }
    painter.drawImage(inner, m_image, HeroPortrait::coverSource(m_image.size(), inner.size(), Qt::AlignCenter));
}

} // namespace kestrevan
