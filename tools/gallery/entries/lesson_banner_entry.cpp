// The lane-lesson banner in each of its states, at the top of the analysis column: the
// placeholder, the request offer with its quota, the generation progress, the expiry notice and
// the lesson-ready banner with its route drawing and moments.
#include "../gallery_registry.h"
#include "components_page.h"
#include "first_frames.h"

#include "core/theme/app_dimensions.h"
#include "presentation/widgets/pga_v3/lesson_banner/banner_skeleton.h"
#include "presentation/widgets/pga_v3/lesson_banner/cinematic_banner.h"
#include "presentation/widgets/pga_v3/lesson_banner/request_banner.h"

#include <functional>

namespace kestrevan::gallery {
namespace {

using pga_lesson::BannerSkeleton;
using pga_lesson::CinematicBanner;
using pga_lesson::RequestBanner;

const QString kGalleryLessonMatch = QStringLiteral("7000000001");

class LessonBannerPage final : public ComponentsPage {
public:
    LessonBannerPage(const QString &title, QWidget *banner) : ComponentsPage(title), m_banner(banner)
    {
        m_banner->setParent(this);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        const double top = contentTop() + 12;
        m_banner->setGeometry(int(left), int(top), width() - int(2 * left), 240);
    }

private:
    QWidget *m_banner;
};

LessonFetchResult galleryLessonResult(LessonAvailability availability)
{
    LessonFetchResult result;
    result.availability = availability;
    return result;
}

Entry lessonBannerEntry(const QString &state, const QString &description, std::function<QWidget *()> make)
{
    return Entry{QStringLiteral("lesson_banner_") + state, description, kWindowSizes, [description, make] {
                     auto page = std::make_unique<LessonBannerPage>(description, make());
                     waitForFirstFrames(page.get());
                     return page;
                 }};
}

const Registration kLessonBannerSkeleton(lessonBannerEntry(
    QStringLiteral("skeleton"), QStringLiteral("Lesson banner: waiting for the first answer"),
    [] { return new BannerSkeleton; }));

const Registration kLessonBannerRequest(lessonBannerEntry(
    QStringLiteral("request"), QStringLiteral("Lesson banner: the request offer with the month's quota"), [] {
        LessonFetchResult result = galleryLessonResult(LessonAvailability::Requestable);
        result.used = 1;
        result.limit = 5;
        return new RequestBanner(kGalleryLessonMatch, result, nullptr);
    }));

const Registration kLessonBannerGenerating(lessonBannerEntry(
    QStringLiteral("generating"), QStringLiteral("Lesson banner: generating, stage 3 of 8"), [] {
        LessonFetchResult result = galleryLessonResult(LessonAvailability::Generating);
        result.stageIndex = 3;
        result.stageTotal = 8;
        result.stageLabel = QStringLiteral("Tracing your lane routes");
        return new RequestBanner(kGalleryLessonMatch, result, nullptr);
    }));

const Registration kLessonBannerExpired(lessonBannerEntry(
    QStringLiteral("expired"), QStringLiteral("Lesson banner: the replay data has expired"),
    [] { return new RequestBanner(kGalleryLessonMatch, galleryLessonResult(LessonAvailability::Expired), nullptr); }));

const Registration kLessonBannerReady(lessonBannerEntry(
    QStringLiteral("ready"), QStringLiteral("Lesson banner: a ready lesson with two of its three moments"), [] {
        LessonReviewModel review{QStringLiteral("complete"),
                                 QStringLiteral("https://lessons.example.test/v/lesson.html"),
                                 3,
                                 {{QStringLiteral("1:20"), QStringLiteral("Pull timing"), false},
                                  {QStringLiteral("3:05"), QStringLiteral("Gank from river"), true},
                                  {QStringLiteral("6:40"), QStringLiteral("Stack"), false}},
                                 90,
                                 630};
        return new CinematicBanner(review, kGalleryLessonMatch, {});
    }));

} // namespace
} // namespace kestrevan::gallery
