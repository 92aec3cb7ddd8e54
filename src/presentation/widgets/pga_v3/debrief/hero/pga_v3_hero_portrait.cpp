/*
 * Shows either a child picture widget or initials painted by this widget itself, inside one shared
 * border. The constructor makes that choice once, by looking up a path and trying to load it, and
 * a null m_picture is what later tells paintEvent to draw the initials. The size is kept unzoomed
 * and is zoomed at each use.
 */
#include "presentation/widgets/pga_v3/debrief/hero/pga_v3_hero_portrait.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_debrief_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/pga_v3_format.h"
#include "core/utils/json_errors.h"
#include "presentation/widgets/display/hero_portrait.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrevan {

PgaV3HeroPortrait::PgaV3HeroPortrait(const QString &heroName, qint64 heroId, double size, QWidget *parent)
    : QWidget(parent), m_initials(PgaV3Format::heroInitials(heroName)), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (const std::optional<QString> path = pathFor(heroId)) {
        auto *picture = new HeroPortrait(*path, size, std::nullopt, Qt::AlignCenter, this);
        // A picture that only has its placeholder is dropped at once, which leaves m_picture null
        // and so selects the initials.
        if (picture->showsPlaceholder())
            delete picture;
        else
            m_picture = picture;
    }
}

std::optional<QString> PgaV3HeroPortrait::pathFor(qint64 heroId)
{
    if (heroId <= 0)
        return std::nullopt;
    try {
        return HeroIconHelper::getHeroIconPath(heroId);
    } catch (const JsonTypeError &) {
        // Only a wrongly typed table entry is turned into "no picture"; other exceptions pass
        // through to the caller.
        return std::nullopt;
    }
}

// A size of 50 gives 19.5, while 20 gives 7.8 and is raised to 12, and 80 gives 31.2 and is cut to
// 28.
double PgaV3HeroPortrait::initialsSize(double size) { return std::clamp(0.39 * size, 12.0, 28.0); }

QSize PgaV3HeroPortrait::sizeHint() const { return {zoomedPx(m_size), zoomedPx(m_size)}; }

void PgaV3HeroPortrait::resizeEvent(QResizeEvent *)
{
    // Children are painted over their parent, so the picture stays one pixel inside to leave the
    // border visible.
    if (m_picture)
        m_picture->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void PgaV3HeroPortrait::paintEvent(QPaintEvent *)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 px pen on whole pixels, which keeps the border's straight
    // edges sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double corner = zoomed(kCorner);
    if (!m_picture) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(st.portraitFrom));
        gradient.setColorAt(1, QColor::fromRgba(st.portraitTo));
        QPainterPath path;
        path.addRoundedRect(box, corner, corner);
        painter.fillPath(path, gradient);
        // The limits of 12 and 28 apply before zooming, so the text grows with the zoom like the
        // square does.
        const double fontSize = initialsSize(m_size);
        TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(fontSize), 700, st.portraitInitials);
        style.letterSpacing = zoomed(0.04 * fontSize);
        TextPainter::draw(painter, box, Qt::AlignCenter, m_initials, style);
    }
    painter.setPen(QPen(QColor::fromRgba(st.portraitBorder), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, corner, corner);
}

} // namespace kestrevan
