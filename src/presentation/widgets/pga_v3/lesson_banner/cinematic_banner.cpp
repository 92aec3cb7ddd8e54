/*
 * Builds a clickable banner that invites the user to open a match's lesson review. The constructor
 * assembles a text column and an overlay of route and moment tags, then gives both to a map panel
 * that fills the banner. A press on the banner and one on its button both end in open, which
 * passes the lesson route and the viewer URL to the stored callback. Resizing and hover changes
 * are forwarded to the panel by hand.
 */
#include "presentation/widgets/pga_v3/lesson_banner/cinematic_banner.h"

#include "core/navigation/app_route_paths.h"
#include "core/navigation/route_extras.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/lesson_styles.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/lesson_banner/lesson_tag.h"
#include "presentation/widgets/pga_v3/lesson_banner/map_panel.h"
#include "presentation/widgets/pga_v3/lesson_banner/route_painter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan::pga_lesson {

namespace {

// Where the first two moment tags stand, as shares of the overlay.
constexpr QPointF kLessonMomentSpots[] = {{760.0 / 1400, 140.0 / 360}, {1010.0 / 1400, 262.0 / 360}};

TextStyle lessonTagText()
{
    return AppTextStyles::chip().withSize(10).withColor(lessonBannerStyle().tagText);
}

LessonTag *plainLessonTag(const QString &text, QWidget *parent)
{
    return new LessonTag({{text, lessonTagText()}}, lessonBannerStyle().tagBorder, parent);
}

QString lessonNoun(qint64 count)
{
    return count == 1 ? QStringLiteral("lesson") : QStringLiteral("lessons");
}

} // namespace

CinematicOverlay::CinematicOverlay(const QList<LessonMoment> &moments, QWidget *parent) : QWidget(parent)
{
    // Lets the pointer through to the widgets below, so the overlay does not swallow clicks meant
    // for the banner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const LessonBannerStyle &style = lessonBannerStyle();
    // Capped at two because resizeEvent indexes kLessonMomentSpots by tag number, and that array
    // has two entries. Showing more tags requires more spots.
    for (const LessonMoment &moment : moments.mid(0, 2)) {
        const QRgb accent = moment.danger ? style.danger : style.momentTime;
        m_tags << new LessonTag({{moment.time, AppTextStyles::number().withSize(10).withColor(accent)},
                                 {QStringLiteral(" · ") + moment.label, lessonTagText()}},
                                moment.danger ? style.danger : style.tagBorder, this);
    }
}

void CinematicOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Dropping the pixmap makes the next paint draw the route again at the new size.
    m_route = QPixmap();
    for (int i = 0; i < m_tags.size(); ++i) {
        const QPointF spot = kLessonMomentSpots[i];
        // The spot is the tag's top-left corner. On a 700 × 180 overlay the first tag lands at
        // (380, 70) and the second at (505, 131).
        m_tags[i]->setGeometry(QRect(QPoint(qRound(spot.x() * width()), qRound(spot.y() * height())), m_tags[i]->sizeHint()));
    }
}

void CinematicOverlay::paintEvent(QPaintEvent *)
{
    // The drawing is fixed: it is made once per size, not on every paint.
    if (m_route.isNull() && !size().isEmpty()) {
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels to stay sharp: 400 × 200 at a ratio of 1.5 gives 600 × 300. Once
        // the ratio is set on the pixmap, the painter still works in logical units.
        m_route = QPixmap((QSizeF(size()) * ratio).toSize());
        m_route.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content, so it is cleared before the route is drawn over it.
        m_route.fill(Qt::transparent);
        // Lives only inside this block, so it has finished with the pixmap before the second
        // painter draws it.
        QPainter painter(&m_route);
        RoutePainter::paint(painter, QSizeF(size()));
    }
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), m_route);
}

CinematicBanner::CinematicBanner(LessonReviewModel review, QString matchId, Open open, QWidget *parent)
    : PressableWidget({}, parent), m_review(std::move(review)), m_matchId(std::move(matchId)), m_open(std::move(open))
{
    setHoverIntentHost(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(lessonBannerStyle().height));
    // Read from the member, since the parameter was moved from in the initialiser list.
    const qint64 end = endMinute(m_review);
    const QString noun = lessonNoun(m_review.lessonCount);

    auto *content = new QWidget;
    content->setMaximumWidth(int(kContentMaxWidth));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(6);
    tags->addWidget(plainLessonTag(kNewTag, content));
    m_windowTag = plainLessonTag(QStringLiteral("LANING · %1 TO %2 MIN").arg(startMinute(m_review)).arg(end), content);
    tags->addWidget(m_windowTag);
    tags->addStretch();
    column->addLayout(tags);
    column->addWidget(new DisplayText(kHeadline, [] { return AppTextStyles::headline(); }, Qt::AlignLeft, 0, content));
    m_body = new DisplayText(QStringLiteral("Replay the first %1 minutes fullscreen: routes, danger zones and %2 %3 "
                                            "drawn on the map.")
                                 .arg(end)
                                 .arg(m_review.lessonCount)
                                 .arg(noun),
                             [] { return AppTextStyles::body(); }, Qt::AlignLeft, 2, content);
    m_body->setMaxWidth(kBodyMaxWidth);
    column->addWidget(m_body);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    // The button's callback holds a guarded pointer, which turns null when the banner is
    // destroyed, so a late call does nothing.
    QPointer<CinematicBanner> self(this);
    m_button = CustomButton::primary(
        [self] {
            if (self)
                self->open();
        },
        PrimaryButtonOptions{.text = kSeeReview}, content);
    actions->addWidget(m_button, 0, Qt::AlignVCenter);
    actions->addSpacing(16);
    m_count = new DisplayText(QString::number(m_review.lessonCount),
                              [] { return AppTextStyles::number().withColor(lessonBannerStyle().count); },
                              Qt::AlignLeft, 1, content);
    actions->addWidget(m_count, 0, Qt::AlignVCenter);
    actions->addSpacing(4);
    m_noun = new DisplayText(noun.toUpper(), [] { return AppTextStyles::eyebrow(); }, Qt::AlignLeft, 1, content);
    actions->addWidget(m_noun, 0, Qt::AlignVCenter);
    actions->addStretch();
    column->addLayout(actions);

    // The overlay reads the moments only while it is being built and keeps just the tags made from
    // them.
    m_overlay = new CinematicOverlay(m_review.moments);
    m_panel = new MapPanel(content, false, m_overlay, this);
}

// Integer division drops the remainder, so a start at 119 s shows as minute 1, while the end
// minute is rounded.
qint64 CinematicBanner::startMinute(const LessonReviewModel &review)
{
    return review.viewWindowStart / 60;
}

// An end at 569 s gives 9 and one at 570 s, exactly 9.5 minutes, gives 10. The same value appears
// in the window tag and in the body text.
qint64 CinematicBanner::endMinute(const LessonReviewModel &review)
{
    return std::llround(double(review.viewWindowEnd) / 60.0); // halves away from zero
}

// Does nothing when no callback was supplied. The match id becomes part of the route, while the
// viewer URL travels in the extras map.
void CinematicBanner::open()
{
    if (m_open)
        m_open(routes::withMatchId(routes::lesson, m_matchId), QVariantMap{{route_extras::viewerUrl, m_review.viewerUrl}});
}

QSize CinematicBanner::sizeHint() const
{
    return m_panel->sizeHint();
}

QSize CinematicBanner::minimumSizeHint() const
{
    return m_panel->minimumSizeHint();
}

void CinematicBanner::paintContent(QPainter &, const QRectF &)
{
    // The panel paints everything; the banner only takes the clicks.
}

// Needed because the base class is constructed with an empty argument in place of an action; this
// override leads to the same open as the button.
void CinematicBanner::onActivated()
{
    open();
}

void CinematicBanner::enterEvent(QEnterEvent *event)
{
    PressableWidget::enterEvent(event);
    setHovered(true);
}

void CinematicBanner::leaveEvent(QEvent *event)
{
    PressableWidget::leaveEvent(event);
    setHovered(false);
}

// The panel is in no layout, so it follows the banner's size only through this call.
void CinematicBanner::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    m_panel->setGeometry(rect());
}

// The banner paints nothing itself, so the hover state has to reach the panel to become visible.
void CinematicBanner::hoverApplied()
{
    m_panel->setHovered(hovered());
}

} // namespace kestrevan::pga_lesson
