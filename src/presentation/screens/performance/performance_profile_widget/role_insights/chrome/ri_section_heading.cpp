/*
 * Stacks a small eyebrow line over a larger title. Both are upper-cased here, in the constructor
 * and in setTexts(), so callers can pass ordinary text. The text styles are given as functions
 * that read the theme colours and the zoom when called, so no fixed size is stored.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_section_heading.h"

#include "core/theme/role_insights_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/display/display_text.h"

#include <QVBoxLayout>

namespace kestrevan {

// Title and accent are joined without a separator, so the caller supplies the space: "Performance
// " and "Web" give "PERFORMANCE WEB".
RiSectionHeading::RiSectionHeading(const QString &eyebrow, const QString &title, const QString &accent, QWidget *parent)
    : QWidget(parent),
      m_eyebrow(new DisplayText(
          eyebrow.toUpper(),
          [] { return RiText::label(riChromeStyle().accent, zoomed(kEyebrowSize), kEyebrowTracking); }, Qt::AlignLeft)),
      m_title(new DisplayText(
          (title + accent).toUpper(), [] { return RiText::display(UiScale::instance().zoom()); }, Qt::AlignLeft))
{
    m_eyebrow->setObjectName(QStringLiteral("ri-heading-eyebrow"));
    m_title->setObjectName(QStringLiteral("ri-heading-title"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_eyebrow);
    addZoomedSpacing(column, static_cast<int>(kGap));
    column->addWidget(m_title);
    // The size hint is the upper limit, so spare room in a parent layout does not stretch the
    // heading.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

void RiSectionHeading::setTexts(const QString &eyebrow, const QString &title, const QString &accent)
{
    m_eyebrow->setText(eyebrow.toUpper());
    m_title->setText((title + accent).toUpper());
}

} // namespace kestrevan
