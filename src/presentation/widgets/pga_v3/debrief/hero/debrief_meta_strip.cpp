/*
 * Turns match details into a row of labelled chips, skipping those whose data is missing. A chip
 * with a copy text reacts to a press by handing that text to its feedback object, whose copied
 * state then selects the label colour and the icon at the next repaint. The strip uses no Qt
 * layout: it reports the chips' combined size and places them itself on each resize.
 */
#include "presentation/widgets/pga_v3/debrief/hero/debrief_meta_strip.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_debrief_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/date_formatter.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/common/clipboard_copy_feedback.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/debrief/debrief_fit_text.h"
#include "presentation/widgets/pga_v3/debrief/debrief_stack.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

namespace {

TextStyle metaChipLabelStyle(QRgb color) { return PgaV3TextStyles::label().withColor(color); }

TextStyle metaChipValueStyle(bool numeric)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    return numeric ? PgaV3TextStyles::number({.color = st.textPrimary, .size = 14})
                   : pgaV3Face(fonts::kGeist, zoomed(13), 500, st.textPrimary);
}

} // namespace

// --- DebriefMetaChip -------------------------------------------------------------------------

DebriefMetaChip::DebriefMetaChip(const QString &label, const QString &value, const std::optional<QString> &copyText,
                                 bool numeric, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = copyText.has_value(), .borderRadius = 2}, parent),
      m_label(label), m_value(value), m_copyText(copyText), m_numeric(numeric)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A chip without copy text lets mouse events through to what lies beneath and can't take
    // focus. It also returns before the feedback object is made, which is why isCopied() tests the
    // pointer first.
    if (!isCopyable()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    // The repaint callback is needed because the label colour and the icon both depend on
    // isCopied(), which changes without any input to the chip.
    m_feedback = new ClipboardCopyFeedback(kCopiedFor, [this] { update(); }, this);
}

DebriefMetaChip::~DebriefMetaChip() = default;

bool DebriefMetaChip::isCopied() const
{
    return m_feedback && m_feedback->isCopied();
}

QRgb DebriefMetaChip::labelColor() const
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    return isCopied() ? st.good : st.textMuted;
}

void DebriefMetaChip::onActivated()
{
    // The test on the copy text must come before m_feedback is used, since a chip that can't be
    // copied never creates one.
    if (m_copyText)
        m_feedback->copy(*m_copyText);
}

void DebriefMetaChip::statesChanged(WidgetStates) { update(); }

QSize DebriefMetaChip::sizeHint() const
{
    const TextStyle label = metaChipLabelStyle(labelColor());
    const TextStyle value = metaChipValueStyle(m_numeric);
    // The icon's width plus a gap of 8 matches what paintContent() takes from the text width, so a
    // chip at its hinted width shows the value unshrunk.
    const double icon = isCopyable() ? zoomed(kIconSize + 8) : 0;
    const double w = std::max(TextPainter::width(label, m_label), TextPainter::width(value, m_value)) + icon;
    const double h = label.lineHeight() + zoomed(kGap) + value.lineHeight();
    return {int(std::ceil(w + 2 * zoomed(kPadX))), int(std::ceil(h + 2 * zoomed(kPadY)))};
}

// Only the side padding is a firm minimum width, so a crowded row can squeeze the chip and the
// value shrinks in paintContent(). The height stays at the full hint.
QSize DebriefMetaChip::minimumSizeHint() const { return {zoomedPx(2 * kPadX), sizeHint().height()}; }

void DebriefMetaChip::paintIcon(QPainter &painter, const QRectF &box) const
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    painter.setBrush(Qt::NoBrush);
    if (isCopied()) {
        painter.setPen(QPen(QColor::fromRgba(st.good), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick's three points are fractions of the box, so it scales with the icon: in a 10 px
        // box it runs from (1.5, 5.5) through (4, 8) to (8.5, 2.5).
        QPainterPath check;
        check.moveTo(box.left() + box.width() * 0.15, box.top() + box.height() * 0.55);
        check.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.8);
        check.lineTo(box.left() + box.width() * 0.85, box.top() + box.height() * 0.25);
        painter.drawPath(check);
        return;
    }
    painter.setPen(QPen(QColor::fromRgba(st.textMuted), 1.2));
    // Two outlined squares of 62% of the box sit in opposite corners and overlap: in a 10 px box
    // each side is 6.2, and the second starts at 3.8.
    const double side = box.width() * 0.62;
    painter.drawRoundedRect(QRectF(box.left(), box.top(), side, side), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(box.right() - side, box.bottom() - side, side, side), 1.5, 1.5);
}

void DebriefMetaChip::paintContent(QPainter &painter, const QRectF &rect)
{
    const PgaDebriefStyle &st = pgaDebriefStyle();
    const bool hovered = isCopyable() && states().has(WidgetState::Hovered);
    paintPgaV3Box(painter, rect, hovered ? st.chipHover : st.chipFill, st.chipBorder, 2);
    const QRectF inner = rect.adjusted(zoomed(kPadX), zoomed(kPadY), -zoomed(kPadX), -zoomed(kPadY));
    const double icon = isCopyable() ? zoomed(kIconSize) : 0;
    // At zoom 1, an inner width of 120 with a 14 px icon leaves 120 - 14 - 8 = 98 for text. The
    // floor of 0 covers chips narrower than the icon and its gap.
    const double textWidth = std::max(0.0, inner.width() - (icon > 0 ? icon + zoomed(8) : 0));
    const TextStyle label = metaChipLabelStyle(labelColor());
    TextPainter::draw(painter, QRectF(inner.left(), inner.top(), textWidth, label.lineHeight()),
                      Qt::AlignLeft | Qt::AlignTop, shownLabel(), label);
    const TextStyle value = DebriefFitText::fit(metaChipValueStyle(m_numeric), m_value, textWidth);
    // The row's height comes from the unfitted style, so a value that was scaled down stays
    // centred in the same row and lines up with those of other chips.
    TextPainter::draw(painter,
                      QRectF(inner.left(), inner.top() + label.lineHeight() + zoomed(kGap), textWidth,
                             metaChipValueStyle(m_numeric).lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, m_value, value);
    if (icon > 0)
        paintIcon(painter, QRectF(inner.right() - icon, inner.center().y() - icon / 2, icon, icon));
}

// --- DebriefMatchMetaStrip -------------------------------------------------------------------

QString DebriefMatchMetaStrip::gameModeText(const QString &lobbyType, const QString &gameMode)
{
    QStringList parts;
    for (const QString &part : {lobbyType, gameMode}) {
        // Empty parts are skipped so that no stray comma appears: "practice_lobby" and
        // "captains_mode" give "PRACTICE LOBBY, CAPTAINS MODE", and an empty lobby type gives just
        // the mode.
        if (!part.isEmpty())
            parts.append(part.toUpper().replace(u'_', u' '));
    }
    return parts.join(QStringLiteral(", "));
}

DebriefMatchMetaStrip::DebriefMatchMetaStrip(const PGADetailsModel &details, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const GeneralMatchInfo &match = details.generalMatchInfo;
    // An id of 0 or less counts as missing. The number is passed twice, as the shown value and as
    // the copy text; the other chips pass no copy text and can't be pressed.
    if (match.matchId > 0) {
        const QString id = QString::number(match.matchId);
        m_chips.append(new DebriefMetaChip(QStringLiteral("MATCH ID"), id, id, true, this));
    }
    // A start time below 1 counts as missing, so an unset 0 doesn't appear as a date at the Unix
    // epoch.
    const qint64 start = details.heroSpecificInfo.startTime;
    if (start >= 1)
        m_chips.append(new DebriefMetaChip(QStringLiteral("PLAYED AT"),
                                           DateFormatter::formatUnixDate(start) + QStringLiteral(", ") +
                                               DateFormatter::formatUnixTime(start),
                                           std::nullopt, false, this));
    const QString mode = gameModeText(match.lobbyType, match.gameMode);
    if (!mode.isEmpty())
        m_chips.append(new DebriefMetaChip(QStringLiteral("GAME MODE"), mode, std::nullopt, false, this));
    // Without chips the strip hides itself, and an explicitly hidden widget stays hidden when its
    // parent is shown.
    setVisible(!m_chips.isEmpty());
}

QSize DebriefMatchMetaStrip::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (DebriefMetaChip *chip : m_chips) {
        width += chip->sizeHint().width();
        height = std::max(height, chip->sizeHint().height());
    }
    // Gaps lie only between chips: three chips of 100 with gaps of 8 need 316. The test keeps an
    // empty strip from subtracting a gap and reporting a negative width.
    if (!m_chips.isEmpty())
        width += zoomedPx(kChipGap) * int(m_chips.size() - 1);
    return {width, height};
}

// A minimum width of 0 lets the parent make the strip narrower than its chips would like; only the
// height is held.
QSize DebriefMatchMetaStrip::minimumSizeHint() const { return {0, sizeHint().height()}; }

void DebriefMatchMetaStrip::resizeEvent(QResizeEvent *)
{
    // The chips are plain children with no layout to move them, so each resize has to place the
    // whole row again.
    placeDebriefRow({m_chips.begin(), m_chips.end()}, kChipGap, width(), height());
}

} // namespace kestrevan
