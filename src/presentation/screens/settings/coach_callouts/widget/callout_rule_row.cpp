/*
 * Provides two pieces of a callout's row: a frame with a coloured bar along its left edge, and a
 * single text line that quotes a phrase and may add a suffix. The frame holds the active flag and
 * pushes the matching colour into the bar. The phrase line paints an italic and an upright run,
 * and visibleRuns() decides how much of each fits, with the quote taking precedence over the
 * suffix.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/callout_styles.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Fills itself with one colour. The colour is a plain field, so whoever changes it after the first
// paint must also call update().
class CalloutEdgeBar final : public QWidget {
public:
    explicit CalloutEdgeBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(CalloutRuleRowFrame::kEdgeBarKey);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QRgb color = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(color));
    }
};

} // namespace

CalloutRuleRowFrame::CalloutRuleRowFrame(bool active, QWidget *child, QWidget *parent)
    : QWidget(parent), m_active(active), m_child(child)
{
    const CalloutStyle &st = calloutStyle();
    m_edge = new CalloutEdgeBar(this);
    m_edge->setFixedWidth(static_cast<int>(std::round(st.edgeWidth)));
    // The cast holds because m_edge was given a CalloutEdgeBar just above; setActive() relies on
    // the same.
    static_cast<CalloutEdgeBar *>(m_edge)->color = edgeColor();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edge);
    auto *inner = new QHBoxLayout;
    // The bar already takes part of the indent, so its width is subtracted to start the child
    // kIndent from the frame's left edge. With a bar of 3 and an indent of 15, the margin would be
    // 12.
    inner->setContentsMargins(kIndent - m_edge->width(), kVerticalPadding, 0, kVerticalPadding);
    if (child)
        inner->addWidget(child);
    row->addLayout(inner, 1);
}

void CalloutRuleRowFrame::setActive(bool active)
{
    m_active = active;
    static_cast<CalloutEdgeBar *>(m_edge)->color = edgeColor();
    m_edge->update();
}

QRgb CalloutRuleRowFrame::edgeColor() const
{
    return m_active ? calloutStyle().edgeActive : calloutStyle().edgeOff;
}

// A missing suffix and an empty one are treated alike: both leave the quote alone, with no
// trailing space.
CalloutPhraseLine::CalloutPhraseLine(const QString &text, std::optional<QString> suffix, QWidget *parent)
    : QWidget(parent), m_text(text), m_suffix(suffix.value_or(QString()))
{
    setObjectName(kKey);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_suffix.isEmpty() ? quoted() : quoted() + QLatin1Char(' ') + m_suffix);
}

QString CalloutPhraseLine::quoted() const
{
    return QStringLiteral("\u201C") + m_text + QStringLiteral("\u201D");
}

QFont CalloutPhraseLine::italicFont() const
{
    QFont font = AppTextStyles::body().font();
    font.setItalic(true);
    return font;
}

QFont CalloutPhraseLine::uprightFont() const
{
    QFont font = AppTextStyles::body().font();
    font.setItalic(false);
    return font;
}

// Fits the quote first and gives the suffix what is left. At a width of 200, a quote of 150 leaves
// 50 for the suffix, which is cut if longer; a quote of 220 is itself cut and the suffix is
// dropped, so no text follows the ellipsis.
std::pair<QString, QString> CalloutPhraseLine::visibleRuns(int width) const
{
    const QFontMetricsF italic(italicFont());
    const QFontMetricsF upright(uprightFont());
    // The suffix runs on with its own leading space.
    const QString suffix = m_suffix.isEmpty() ? QString() : QLatin1Char(' ') + m_suffix;
    const QString first = italic.elidedText(quoted(), Qt::ElideRight, width);
    if (first != quoted() || suffix.isEmpty())
        return {first, QString()};
    const double left = width - italic.horizontalAdvance(first);
    return {first, upright.elidedText(suffix, Qt::ElideRight, std::max(0.0, left))};
}

QSize CalloutPhraseLine::sizeHint() const
{
    const QFontMetricsF italic(italicFont());
    const QFontMetricsF upright(uprightFont());
    const double w = italic.horizontalAdvance(quoted()) +
                     (m_suffix.isEmpty() ? 0 : upright.horizontalAdvance(QLatin1Char(' ') + m_suffix));
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(AppTextStyles::body().lineHeight()))};
}

// A minimum width of 0 lets the layout shrink the line, and visibleRuns() then cuts the text.
QSize CalloutPhraseLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void CalloutPhraseLine::paintEvent(QPaintEvent *)
{
    const TextStyle style = AppTextStyles::body();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor::fromRgba(style.color.value_or(calloutStyle().phrase)));
    const auto [first, second] = visibleRuns(width());
    const QFontMetricsF italic(italicFont());
    // Centres the text by its ascent and descent: a height of 24 with ascent 14 and descent 4
    // gives 17, leaving 3 free above and below. Both runs use this baseline, so they stay level.
    const double baseline = (height() + italic.ascent() - italic.descent()) / 2.0;
    painter.setFont(italicFont());
    painter.drawText(QPointF(0, baseline), first);
    if (!second.isEmpty()) {
        painter.setFont(uprightFont());
        // Starts where the italic run ends, by the same advance that visibleRuns() subtracted from
        // the width.
        painter.drawText(QPointF(italic.horizontalAdvance(first), baseline), second);
    }
}

} // namespace kestrevan
