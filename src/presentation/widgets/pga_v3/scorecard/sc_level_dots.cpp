/*
 * Draws level and time pairs as small outlined chips and flows them over as many lines as the
 * width requires. A chip works out its own fixed size from its text, and the container hands those
 * sizes to a wrapping layout that decides the line breaks and the total height. Chip measuring and
 * painting use the same paddings and styles, so a change to one needs the matching change in the
 * other.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_level_dots.h"

#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/sc_scorecard_style.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

TextStyle scLevelKeyStyle()
{
    return PgaV3TextStyles::number({.color = scScorecardStyle().textPrimary, .size = 10});
}

} // namespace

// --- ScLevelChip ---------------------------------------------------------------------------

ScLevelChip::ScLevelChip(const QString &key, const QString &value, QWidget *parent)
    : QWidget(parent), m_key(key), m_value(value)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key + QLatin1Char(' ') + value);
}

// Centres the box on the actual height rather than placing it at the top padding: at 30 high with
// a 22 box it starts at 4.
QRectF ScLevelChip::keyBox() const
{
    const double pad = zoomed(kPadding);
    const double side = zoomed(kKeyBox);
    return {pad, (height() - side) / 2, side, side};
}

// Follows the painted order of padding, key box, gap, value, padding. At face value a time 40 wide
// and 16 high gives 76 by 30, the height coming from the 22 key box as the taller part.
QSize ScLevelChip::sizeHint() const
{
    const double pad = zoomed(kPadding);
    const QSizeF value = TextPainter::size(ScScorecardStyle::chipValue(), m_value);
    const double side = zoomed(kKeyBox);
    return {static_cast<int>(std::ceil(2 * pad + side + zoomed(kKeyGap) + value.width())),
            static_cast<int>(std::ceil(2 * pad + std::max(side, value.height())))};
}

void ScLevelChip::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.surfaceFill, st.surfaceBorder, st.radius);
    const QRectF key = keyBox();
    paintPgaV3Box(painter, key, tokens::clear, st.chipKeyBorder, st.radius);
    painter.setRenderHint(QPainter::Antialiasing);
    TextPainter::draw(painter, key, Qt::AlignCenter, m_key, scLevelKeyStyle());
    // QRectF::right() is x plus width, without the one-pixel offset of QRect, so the text starts
    // at 4 + 22 + 6 = 32.
    const double left = key.right() + zoomed(kKeyGap);
    TextPainter::draw(painter, QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
                      m_value, ScScorecardStyle::chipValue());
}

// --- ScLevelDots ---------------------------------------------------------------------------

ScLevelDots::ScLevelDots(const QList<QPair<QString, QString>> &entries, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *wrap = new WrapLayout(kGap, kGap, this);
    for (const auto &[key, value] : entries) {
        // The container owns the chips as their parent; m_chips merely keeps them in entry order
        // for callers.
        auto *chip = new ScLevelChip(key, value, this);
        m_chips.append(chip);
        wrap->addWidget(chip);
    }
}

int ScLevelDots::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

} // namespace kestrevan
