/*
 * Shows how many deaths fell into each buyback state, as small entries that wrap and line up at
 * the right end. The deaths are counted once in the constructor, which then builds one child
 * widget per entry; the entries measure and paint themselves and never see the deaths.
 * entryRects() is the one place that breaks entries into lines, and both heightForWidth() and
 * resizeEvent() go through it, so the height asked of a layout matches where the entries land.
 */
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_legend.h"

#include "core/theme/ds_type.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_marker.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Sizes at zoom 1. The gaps are scaled by the entry when it measures and paints, while the marker
// takes its size unscaled and applies the zoom itself, so scaling it here would apply the zoom
// twice.
constexpr double kBuybackLegendMarker = 10;
constexpr double kBuybackLegendGap = 6;
constexpr double kBuybackLegendUsedGap = 4;

TextStyle buybackLegendTextStyle(QRgb color)
{
    return DsType::small().withColor(color);
}

} // namespace

// One entry: an optional marker, then texts, each with the room before it.
class PhaseBuybackLegendEntry final : public QWidget {
public:
    struct Part {
        QString text;
        TextStyle style;
        double gapBefore = 0;
    };

    // `marker` may be null for an entry of texts only. Otherwise the entry becomes its parent and
    // so its owner; setParent() hides a widget, which is why show() has to follow.
    PhaseBuybackLegendEntry(const QString &key, PhaseBuybackMarker *marker, QList<Part> parts, QWidget *parent)
        : QWidget(parent), m_marker(marker), m_parts(std::move(parts))
    {
        setObjectName(key);
        if (m_marker) {
            m_marker->setParent(this);
            m_marker->show();
        }
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Part &part : m_parts)
            out.append(part.text);
        return out;
    }

    // Adds up the marker, the gaps and the text widths, and takes the tallest of them as the
    // height. Both are rounded up so the last text is not cut: a 10 px marker with 6 + 80.4 and 6
    // + 7.2 px of text gives 109.6, so 110.
    QSize sizeHint() const override
    {
        double width = m_marker ? m_marker->sizeHint().width() : 0;
        double height = m_marker ? m_marker->sizeHint().height() : 0;
        for (const Part &part : m_parts) {
            width += zoomed(part.gapBefore) + TextPainter::width(part.style, part.text);
            height = std::max(height, part.style.lineHeight());
        }
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_marker) {
            const QSize s = m_marker->sizeHint();
            m_marker->setGeometry(0, (height() - s.height()) / 2, s.width(), s.height());
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // This walk must add the same widths and gaps as sizeHint(); if the two drift apart, the
        // last text runs past the entry's edge.
        double x = m_marker ? m_marker->sizeHint().width() : 0;
        for (const Part &part : m_parts) {
            x += zoomed(part.gapBefore);
            const double w = TextPainter::width(part.style, part.text);
            // The extra pixel is only room to draw in. `x` moves on by the bare width, in step
            // with sizeHint().
            TextPainter::draw(painter, QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, part.text,
                              part.style);
            x += w;
        }
    }

private:
    PhaseBuybackMarker *m_marker;
    QList<Part> m_parts;
};

// Each death adds to exactly one count, so the three sum to the size of the list, and an empty
// list gives zeros. A death that had buyback and used it counts as used only.
PhaseBuybackLegend::Counts PhaseBuybackLegend::countsFor(const QList<DeathLog> &deaths)
{
    Counts counts;
    for (const DeathLog &death : deaths) {
        switch (buybackDeathState(death)) {
        case BuybackDeathState::ready:
            ++counts.ready;
            break;
        case BuybackDeathState::exposed:
            ++counts.exposed;
            break;
        case BuybackDeathState::used:
            ++counts.used;
            break;
        }
    }
    return counts;
}

PhaseBuybackLegend::PhaseBuybackLegend(const QList<DeathLog> &deaths, QWidget *parent)
    : QWidget(parent), m_counts(countsFor(deaths))
{
    // Without the height-for-width flag in the policy a layout would not ask heightForWidth(), and
    // wrapped lines would get no room.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const PgaV3PhaseStyle &st = pgaV3KitStyle().phase;
    // Builds a "marker, label, count" entry. The marker has no halo here and starts without a
    // parent; the entry adopts it.
    const auto counted = [&](const char *key, BuybackDeathState state, const QString &label, int count) {
        return new PhaseBuybackLegendEntry(
            QString::fromLatin1(key), new PhaseBuybackMarker(state, kBuybackLegendMarker, false),
            {{label, buybackLegendTextStyle(st.textSecondary), kBuybackLegendGap},
             {QString::number(count), PgaV3TextStyles::numberMd(), kBuybackLegendGap}},
            this);
    };
    m_entries.append(counted("bb-legend-ready", BuybackDeathState::ready, QStringLiteral("Buyback ready"),
                             m_counts.ready));
    m_entries.append(counted("bb-legend-exposed", BuybackDeathState::exposed, QStringLiteral("No buyback"),
                             m_counts.exposed));
    // The used marker only when a death was bought back; the count stays either way.
    const bool anyUsed = m_counts.used > 0;
    // Here the count comes before its word. With no used death the first gap is 0 too, so "0 used"
    // starts at the entry's left edge instead of 6 px in. When the marker is there it is wider
    // than the other two, since its ring needs room: 17 px against 10 at zoom 1.
    m_entries.append(new PhaseBuybackLegendEntry(
        QStringLiteral("bb-legend-used"),
        anyUsed ? new PhaseBuybackMarker(BuybackDeathState::used, kBuybackLegendMarker, false) : nullptr,
        {{QString::number(m_counts.used), PgaV3TextStyles::numberMd(st.textMuted), anyUsed ? kBuybackLegendGap : 0},
         {QStringLiteral("used"), buybackLegendTextStyle(st.textMuted), kBuybackLegendUsedGap}},
        this));
}

QList<QStringList> PhaseBuybackLegend::entryTexts() const
{
    QList<QStringList> out;
    for (const PhaseBuybackLegendEntry *entry : m_entries)
        out.append(entry->texts());
    return out;
}

// Gives one rectangle per entry, in the order of m_entries, so callers can match them by index.
// Each line is as tall as its tallest entry.
QList<QRect> PhaseBuybackLegend::entryRects(int width) const
{
    // Lines filled left to right, then each line moved to the right end; entries centred in it.
    struct Line {
        QList<qsizetype> entries;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines;
    const int gap = zoomedPx(kEntryGap);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QSize s = m_entries.at(i)->sizeHint();
        // A line breaks only once it holds an entry, so an entry wider than `width` still gets a
        // line of its own. With a gap of 16 and a width of 220, entries of 100, 90 and 50 px fill
        // 100 + 16 + 90 = 206; the third would need 272 and starts a second line.
        if (lines.isEmpty() || (!lines.last().entries.isEmpty() && lines.last().width + gap + s.width() > width))
            lines.append(Line());
        Line &line = lines.last();
        line.width += (line.entries.isEmpty() ? 0 : gap) + s.width();
        line.height = std::max(line.height, s.height());
        line.entries.append(i);
    }
    QList<QRect> rects(m_entries.size());
    int y = 0;
    for (const Line &line : std::as_const(lines)) {
        // In that example the first line starts at 220 - 206 = 14 and the second at 170. A line
        // wider than `width` starts at a negative x, so its right end stays aligned and its left
        // end hangs out.
        int x = width - line.width;
        for (qsizetype i : line.entries) {
            const QSize s = m_entries.at(i)->sizeHint();
            rects[i] = QRect(x, y + (line.height - s.height()) / 2, s.width(), s.height());
            x += s.width() + gap;
        }
        y += line.height + zoomedPx(kLineGap);
    }
    return rects;
}

// The width of all entries on one line. It is the same sum entryRects() compares, and an equal
// width does not break a line, so at this size nothing wraps.
QSize PhaseBuybackLegend::sizeHint() const
{
    int width = 0;
    for (const PhaseBuybackLegendEntry *entry : m_entries)
        width += entry->sizeHint().width();
    width += zoomedPx(kEntryGap) * std::max(0, static_cast<int>(m_entries.size()) - 1);
    return {width, heightForWidth(width)};
}

// Lets a layout squeeze the legend below its one-line width, which is what makes it wrap.
QSize PhaseBuybackLegend::minimumSizeHint() const
{
    return {0, 0};
}

// QRect::bottom() is the last row inside the rectangle, hence the + 1. Measuring from the
// rectangles leaves out the gap added after the last line, and no entries give 0.
int PhaseBuybackLegend::heightForWidth(int width) const
{
    int bottom = 0;
    for (const QRect &r : entryRects(width))
        bottom = std::max(bottom, r.bottom() + 1);
    return bottom;
}

void PhaseBuybackLegend::resizeEvent(QResizeEvent *)
{
    const QList<QRect> rects = entryRects(width());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_entries.at(i)->setGeometry(rects.at(i));
}

} // namespace kestrevan
