/*
 * Shows one stat as a coloured edge, a label with an optional name beside or under it, and a value
 * below. The choice between one and two text lines is made in wrapsAt, which both heightForWidth
 * and paintEvent ask, so the reserved height agrees with what is drawn. A gap or line height
 * changed in one of those two has to change in the other. The edge is a child widget placed on
 * resize; the texts are painted by the widget itself.
 */
#include "presentation/widgets/pga_v3/proof/pga_v3_proof_stat.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_debrief_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

TextStyle proofStatLabelStyle()
{
    TextStyle style = pgaV3Face(fonts::kRajdhani, zoomed(10), 600, pgaDebriefStyle().textSecondary);
    style.letterSpacing = 0.8;
    return style;
}

// Differs from the label's style in colour alone, so one line height serves both texts in the
// measuring and the painting.
TextStyle proofStatNameStyle() { return proofStatLabelStyle().withColor(pgaDebriefStyle().textMuted); }

} // namespace

// color() reads m_positive while m_edge is being built, so m_positive has to stay declared before
// m_edge. Label and name are upper-cased once here, which lets measuring and drawing use the same
// strings.
PgaV3ProofStat::PgaV3ProofStat(const QString &label, const QString &name, const QString &value, bool positive,
                               QWidget *parent)
    : QWidget(parent), m_label(label.toUpper()), m_name(name.toUpper()), m_value(value), m_positive(positive),
      m_edge(new PgaV3ColorBlock(kEdgeName, color(), 0, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRgb PgaV3ProofStat::color() const
{
    return pgaDebriefStyle().toneColor(m_positive ? PgaDebriefTone::good : PgaDebriefTone::bad);
}

// Width left for text after the edge and its gap: 100 gives 86 at a zoom of 1, and a widget
// narrower than the edge gives 0, not a negative width.
double PgaV3ProofStat::columnWidth(int width) const { return std::max(0.0, width - zoomed(kEdgeWidth + kEdgeGap)); }

bool PgaV3ProofStat::wrapsAt(int width) const
{
    if (m_name.isEmpty())
        return false;
    const double line = TextPainter::width(proofStatLabelStyle(), m_label) + zoomed(kWordGap) +
                        TextPainter::width(proofStatNameStyle(), m_name);
    // A line that fits exactly stays on one line.
    return line > columnWidth(width);
}

int PgaV3ProofStat::heightForWidth(int width) const
{
    const double word = proofStatLabelStyle().lineHeight();
    const double words = wrapsAt(width) ? 2 * word + zoomed(kLineGap) : word;
    return int(std::ceil(words + zoomed(kValueGap) + PgaV3TextStyles::numberLg().lineHeight()));
}

QSize PgaV3ProofStat::sizeHint() const
{
    // Measures the unwrapped line, as wrapsAt does, and rounds up so that the hinted width has
    // room for label and name side by side.
    const double line = TextPainter::width(proofStatLabelStyle(), m_label) + zoomed(kWordGap) +
                        TextPainter::width(proofStatNameStyle(), m_name);
    const int width = int(std::ceil(zoomed(kEdgeWidth + kEdgeGap) + line));
    return {width, heightForWidth(width)};
}

void PgaV3ProofStat::resizeEvent(QResizeEvent *)
{
    m_edge->setGeometry(0, 0, zoomedPx(kEdgeWidth), height());
}

void PgaV3ProofStat::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = zoomed(kEdgeWidth + kEdgeGap);
    const double column = columnWidth(width());
    const TextStyle label = proofStatLabelStyle();
    const TextStyle name = proofStatNameStyle();
    const double word = label.lineHeight();
    TextPainter::draw(painter, QRectF(left, 0, column, word), Qt::AlignLeft | Qt::AlignTop, m_label, label);
    // y is the bottom of the last text line, so the value follows directly under the label or
    // under a wrapped name.
    double y = word;
    if (!m_name.isEmpty()) {
        if (wrapsAt(width())) {
            y += zoomed(kLineGap);
            TextPainter::draw(painter, QRectF(left, y, column, word), Qt::AlignLeft | Qt::AlignTop, m_name, name);
            y += word;
        } else {
            const double x = left + TextPainter::width(label, m_label) + zoomed(kWordGap);
            TextPainter::draw(painter, QRectF(x, 0, column, word), Qt::AlignLeft | Qt::AlignTop, m_name, name);
        }
    }
    const TextStyle value = PgaV3TextStyles::numberLg({.color = color()});
    TextPainter::draw(painter, QRectF(left, y + zoomed(kValueGap), column, value.lineHeight()),
                      Qt::AlignLeft | Qt::AlignTop, m_value, value);
}

} // namespace kestrevan
