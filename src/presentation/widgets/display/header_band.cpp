/*
 * Stacks the parts of a page header in one column, adding each optional part together with its gap
 * so that an absent part leaves no hole. The gaps go through `ZoomedSpacing` and the column's own
 * spacing is 0, so nothing is added twice. One answer about the reveal key, taken at construction,
 * decides for headline and subtitle alike whether they animate.
 */
#include "presentation/widgets/display/header_band.h"

#include "core/theme/display_styles.h"
#include "core/theme/ds_type.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"
#include "presentation/widgets/motion/reveal.h"

#include <QVBoxLayout>

namespace kestrevan {

HeaderBand::HeaderBand(const QString &title, const QString &subtitle, const QString &revealKey,
                       std::optional<QString> eyebrow, QWidget *leading, Alignment alignment, QWidget *parent)
    : QWidget(parent), m_atRest(Reveal::seen(revealKey))
{
    const Qt::Alignment text = alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *gaps = new ZoomedSpacing(this);

    if (leading) {
        // The alignment keeps the view at its own width instead of stretching it over the column.
        // Adding it also makes the band its parent, so the band deletes it.
        column->addWidget(leading, 0, text);
        gaps->add(column, 24);
    }
    if (eyebrow) {
        m_eyebrow = new DisplayText(
            eyebrow->toUpper(), [] { return DsType::eyebrow(headerBandStyle().eyebrow); }, text, 1, this);
        column->addWidget(m_eyebrow);
        gaps->add(column, 8);
    }

    RevealOptions headlineOptions;
    headlineOptions.animate = !m_atRest;
    m_headline = new DisplayText(title, [] { return DsType::headline(); }, text, 2);
    m_headline->setObjectName(QStringLiteral("header-band-headline"));
    m_headlineReveal = new Reveal(m_headline, headlineOptions, this);
    column->addWidget(m_headlineReveal);

    if (!subtitle.isEmpty()) {
        // Added only along with a subtitle, so a band without one ends right at the headline.
        gaps->add(column, 8);
        RevealOptions subtitleOptions;
        subtitleOptions.delay = std::chrono::milliseconds(60);
        subtitleOptions.animate = !m_atRest;
        m_subtitle = new DisplayText(subtitle, [] { return DsType::body(); }, text, 0);
        m_subtitle->setMaxWidth(kSubtitleMaxWidth);
        m_subtitleReveal = new Reveal(m_subtitle, subtitleOptions, this);
        column->addWidget(m_subtitleReveal);
    }
    // Given more height than it needs, the band stays at the top.
    column->addStretch();
}

} // namespace kestrevan
