/*
 * Shows a match id with an icon after it and puts the id on the clipboard. A confirmed copy sets a
 * flag that changes the tint of text and icon until a single-shot timer clears it. Hovering runs a
 * separate animation whose value sets the strength of the background. The size hints, the text
 * cutting and the painting add up the same insets, gap and icon size, so a change to one has to be
 * made in all of them.
 */
#include "presentation/screens/analysis/game_sample_data/copyable_match_id.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/match_history_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/easing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// The material standard curve of the hover fill.
Easing copyableHoverCurve()
{
    return Easing::cubicBezier(0.4, 0.0, 0.2, 1.0);
}

} // namespace

CopyableMatchId::CopyableMatchId(const QString &matchId, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_matchId(matchId),
      m_hover([this] { update(); })
{
    setObjectName(QStringLiteral("copyable-match-id"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_reset = new Timer(this);
    m_reset->setSingleShot(true);
    m_reset->setInterval(kCopiedFor);
    // The timer is our child, so a reset due after we are gone never fires.
    connect(m_reset, &Timer::timeout, this, [this] {
        m_copied = false;
        update();
    });
    // The size hints depend on the zoom, so a layout has to ask for them again when the scale
    // changes.
    UiScale::follow(this, [this] { updateGeometry(); });
}

CopyableMatchId::~CopyableMatchId() = default;

QRgb CopyableMatchId::color() const
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    return m_copied ? st.win : st.muted;
}

void CopyableMatchId::handleCopy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The write reports no success, so the text is read back and compared before the id is shown
    // as copied.
    clipboard->setText(m_matchId, QClipboard::Clipboard);
    // A write the platform did not take leaves the id idle.
    if (clipboard->text(QClipboard::Clipboard) != m_matchId)
        return;
    m_copied = true;
    // Restarting gives a second copy the full period again, counted from that copy and not from
    // the first.
    m_reset->stop();
    m_reset->start();
    update();
}

void CopyableMatchId::statesChanged(WidgetStates states)
{
    // Only the hover bit matters here; a change of another state just animates towards the target
    // already in force.
    m_hover.animateTo(states.testFlag(WidgetState::Hovered) ? 1.0 : 0.0, kHoverDuration, copyableHoverCurve());
}

// Width left for the id once both insets, the gap and the icon are taken off. It is negative when
// the widget is narrower than those, which paintContent() clamps to 0.
double CopyableMatchId::textRoom(double width) const
{
    return width - 2 * zoomed(kInsetX) - UiScale::instance().scaleWidth(kIconGap) - zoomed(kIconSize);
}

QString CopyableMatchId::shownText() const
{
    const QStringList lines = DisplayText::wrapLines(m_matchId, AppTextStyles::code(), int(textRoom(width())), 1);
    // Fits the id to one line in the current width, so the result can be shorter than m_matchId.
    // Copying uses the full id regardless.
    return lines.isEmpty() ? QString() : lines.first();
}

QSize CopyableMatchId::sizeHint() const
{
    const TextStyle style = AppTextStyles::code();
    // Rounded up because shownText() drops the fraction of its room: a text 71.3 wide asks for 72,
    // not a width that would be cut to 71.
    const double text = std::ceil(TextPainter::width(style, m_matchId));
    const double w = text + 2 * zoomed(kInsetX) + UiScale::instance().scaleWidth(kIconGap) + zoomed(kIconSize);
    const double h = std::max(style.lineHeight(), zoomed(kIconSize)) + 2 * zoomed(kInsetY);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize CopyableMatchId::minimumSizeHint() const
{
    // The id shrinks first; the icon and the insets always show.
    const QSize full = sizeHint();
    const double w = 2 * zoomed(kInsetX) + UiScale::instance().scaleWidth(kIconGap) + zoomed(kIconSize);
    return {int(std::ceil(w)), full.height()};
}

void CopyableMatchId::paintContent(QPainter &painter, const QRectF &rect)
{
    const GameHistoryRowStyle &st = gameHistoryRowStyle();
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = m_hover.value();
    if (hover > 0) {
        QColor fill = QColor::fromRgba(st.copyHover);
        // Scales the style's own alpha, so the ground fades in and out: an alpha of 0.2 at a hover
        // value of 0.5 is painted as 0.1.
        fill.setAlphaF(fill.alphaF() * hover);
        QPainterPath ground;
        ground.addRoundedRect(rect, zoomed(kRadius), zoomed(kRadius));
        painter.fillPath(ground, fill);
    }
    const QRectF inner = rect.adjusted(zoomed(kInsetX), zoomed(kInsetY), -zoomed(kInsetX), -zoomed(kInsetY));
    const QRgb tint = color();
    const QString text = shownText();
    const TextStyle style = AppTextStyles::code().withColor(tint);
    // Takes the text's real width, up to the room there is, so the icon follows directly after a
    // short id and does not sit at the right edge.
    const double textWidth = std::min(TextPainter::width(style, text), std::max(0.0, textRoom(rect.width())));
    TextPainter::draw(painter, QRectF(inner.left(), inner.top(), textWidth, inner.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text, style);
    const double icon = zoomed(kIconSize);
    const double iconX = inner.left() + textWidth + UiScale::instance().scaleWidth(kIconGap);
    SvgIcon::paint(painter, QRectF(iconX, inner.center().y() - icon / 2, icon, icon), iconPath(), tint);
}

} // namespace kestrevan
