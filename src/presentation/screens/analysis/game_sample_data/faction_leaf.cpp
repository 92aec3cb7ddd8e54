/*
 * Paints a small square badge for one of two factions, fixed by the flag given to the constructor.
 * The leaf, letter and tint are derived from that flag when they are asked for, so nothing has to
 * be kept in step.
 */
#include "presentation/screens/analysis/game_sample_data/faction_leaf.h"

#include "core/theme/match_history_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QPainter>

namespace kestrevan {

FactionLeaf::FactionLeaf(bool isRadiant, QWidget *parent) : QWidget(parent), m_radiant(isRadiant)
{
    setObjectName(QStringLiteral("faction-leaf"));
    setAccessibleName(m_radiant ? QStringLiteral("Radiant") : QStringLiteral("Dire"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A badge only: clicks go to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    UiScale::follow(this, [this] { updateGeometry(); });
}

QString FactionLeaf::letter() const
{
    return m_radiant ? QStringLiteral("R") : QStringLiteral("D");
}

QRgb FactionLeaf::tint() const
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    return m_radiant ? st.win : st.loss;
}

QSize FactionLeaf::sizeHint() const
{
    return {zoomedPx(kSize), zoomedPx(kSize)};
}

void FactionLeaf::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    SvgIcon::paint(painter, box, leafPath(), tint());
    // The box shrinks on the right and bottom only, so centring shifts the letter: at zoom 1 the
    // 18 by 18 box becomes 12 by 16 and its centre moves from (9, 9) to (6, 8).
    const QRectF letterBox = box.adjusted(0, 0, -zoomed(kLetterInsetRight), -zoomed(kLetterInsetBottom));
    TextPainter::draw(painter, letterBox, Qt::AlignCenter, letter(), gameHistoryRowStyle().leafLetter());
}

} // namespace kestrevan
