/*
 * Picks the banner that fits the match's stored lesson state and swaps it in. rebuild() runs on
 * each show and on each provider notification: it has the state loaded, reads it back and derives
 * a key and a child from it. The key, together with the type of the current child, decides whether
 * that child stays, is updated in place or goes through replace().
 */
#include "presentation/widgets/pga_v3/lesson_banner/pga_lesson_banner.h"

#include "core/utils/pga_v3_format.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/widgets/pga_v3/lesson_banner/banner_skeleton.h"
#include "presentation/widgets/pga_v3/lesson_banner/cinematic_banner.h"
#include "presentation/widgets/pga_v3/lesson_banner/request_banner.h"

#include <QVBoxLayout>

namespace kestrevan {

using pga_lesson::BannerSkeleton;
using pga_lesson::CinematicBanner;
using pga_lesson::RequestBanner;

PgaLessonBanner::PgaLessonBanner(QString matchId, QString role, PgaLessonBannerServices services, QWidget *parent)
    : QWidget(parent), m_matchId(std::move(matchId)), m_role(std::move(role)), m_services(std::move(services))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An ineligible role gets no connection, and since showEvent() calls rebuild() regardless, the
    // same test is repeated there.
    if (m_services.lessons && roleEligible(m_role))
        connect(m_services.lessons, &LessonsProvider::changed, this, &PgaLessonBanner::rebuild);
}

bool PgaLessonBanner::roleEligible(const QString &role)
{
    // A blank role counts as unknown and passes; " Carry " reaches normalizeRole() as "carry".
    const QString trimmed = role.trimmed();
    return trimmed.isEmpty() || PgaV3Format::normalizeRole(trimmed.toLower()) == QLatin1String("carry");
}

void PgaLessonBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void PgaLessonBanner::rebuild()
{
    if (!roleEligible(m_role) || !m_services.lessons || m_rebuilding)
        return;
    // Loading may notify at once; that notification finds this rebuild under way.
    m_rebuilding = true;
    m_services.lessons->ensureLoaded(m_matchId);
    m_rebuilding = false;
    const std::optional<LessonFetchResult> stored = m_services.lessons->availabilityFor(m_matchId);
    // Nothing stored yet means the answer is pending. The key check keeps the present skeleton
    // instead of building another on each notification.
    if (!stored) {
        if (m_key != QLatin1String("skeleton"))
            replace(new BannerSkeleton, QStringLiteral("skeleton"));
        return;
    }
    switch (stored->availability) {
    case LessonAvailability::Ready: {
        // A ready state without a complete review leaves the switch and ends at the last line,
        // which shows nothing.
        if (!stored->review || !stored->review->isComplete())
            break;
        const QString key = QStringLiteral("lesson_") + m_matchId;
        auto *shown = qobject_cast<CinematicBanner *>(m_current.data());
        // The key names just the match, so the reviews are compared too; a changed review needs a
        // new banner.
        if (m_key != key || !shown || shown->review() != *stored->review)
            replace(new CinematicBanner(*stored->review, m_matchId, m_services.open), key);
        return;
    }
    case LessonAvailability::Requestable:
    case LessonAvailability::Generating:
    case LessonAvailability::Expired:
    case LessonAvailability::Unreachable: {
        const QString key = QStringLiteral("request_") + m_matchId;
        // Updating in place keeps the banner's running request and its refusal message, which a
        // new banner would lose.
        if (auto *shown = qobject_cast<RequestBanner *>(m_current.data()); shown && m_key == key)
            shown->setResult(*stored);
        else
            replace(new RequestBanner(m_matchId, *stored, m_services.lessons), key);
        return;
    }
    case LessonAvailability::None:
        break;
    }
    replace(nullptr, QString());
}

void PgaLessonBanner::replace(QWidget *child, const QString &key)
{
    if (QWidget *old = m_current.data()) {
        // Later: the old banner may be the one whose action led here.
        old->hide();
        // Losing its parent also takes the old banner out of the layout, so it holds no space
        // beside the new one before it is deleted.
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_current = child;
    m_key = key;
    if (child) {
        layout()->addWidget(child);
        child->show(); // a child added to a shown widget stays hidden otherwise
    }
    updateGeometry();
}

} // namespace kestrevan
