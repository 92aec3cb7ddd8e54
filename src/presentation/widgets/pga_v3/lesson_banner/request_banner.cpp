/*
 * Builds one set of widgets for the states without a ready lesson and lets refresh() fill, show
 * and hide them. The display follows from m_result, m_requesting and m_error: setResult(),
 * request() and the provider's answer change these fields and then call refresh(). The static
 * helpers turn a fetch result into text and touch no widget.
 */
#include "presentation/widgets/pga_v3/lesson_banner/request_banner.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/lesson_styles.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/pga_v3/lesson_banner/map_panel.h"
#include "presentation/widgets/status/kestrevan_loader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan::pga_lesson {

namespace {

// States outside these two are treated as offers, so an availability added later would show the
// request button unless it is listed here.
bool lessonIsBusyOrGone(LessonAvailability availability)
{
    return availability == LessonAvailability::Generating || availability == LessonAvailability::Expired;
}

} // namespace

RequestBanner::RequestBanner(QString matchId, LessonFetchResult result, LessonsProvider *lessons, QWidget *parent)
    : QWidget(parent), m_matchId(std::move(matchId)), m_result(std::move(result)), m_lessons(lessons)
{
    const LessonBannerStyle &style = lessonBannerStyle();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new DisplayText(kEyebrow, [] { return AppTextStyles::eyebrow(); }, Qt::AlignLeft, 1, content));
    m_headline = new DisplayText(QString(), [] { return AppTextStyles::headline(); }, Qt::AlignLeft, 0, content);
    column->addWidget(m_headline);
    m_description = new DisplayText(QString(), [] { return AppTextStyles::body(); }, Qt::AlignLeft, 2, content);
    m_description->setMaxWidth(kDescriptionMaxWidth);
    column->addWidget(m_description);

    m_generation = new QWidget(content);
    auto *generation = new QVBoxLayout(m_generation);
    generation->setContentsMargins(0, 0, 0, 0);
    generation->setSpacing(6);
    m_loader = new KestrevanLoader(style.loaderSize, m_generation);
    generation->addWidget(m_loader, 0, Qt::AlignLeft);
    m_stage = new CrossFadeSwitcher(Qt::AlignLeft | Qt::AlignVCenter, m_generation);
    generation->addWidget(m_stage);
    column->addWidget(m_generation);

    m_actions = new QWidget(content);
    m_actionRow = new QHBoxLayout(m_actions);
    m_actionRow->setContentsMargins(0, 8, 0, 0);
    m_actionRow->setSpacing(16);
    m_quota = new DisplayText(QString(), [] { return AppTextStyles::small().withTabularFigures(); }, Qt::AlignLeft, 1,
                              m_actions);
    m_actionRow->addWidget(m_quota, 0, Qt::AlignVCenter);
    m_actionRow->addStretch();
    column->addWidget(m_actions);

    m_errorText = new DisplayText(QString(), [] { return AppTextStyles::small().withColor(lessonBannerStyle().error); },
                                  Qt::AlignLeft, 2, content);
    column->addWidget(m_errorText);

    // The content was created without a parent; the panel adopts it here. refresh() has to come
    // last because it uses the panel and the widgets built above.
    m_panel = new MapPanel(content, false, nullptr, this);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_panel);
    refresh();
}

void RequestBanner::setResult(const LessonFetchResult &result)
{
    // A repeated notification with the same availability must not wipe a refusal the user may
    // still be reading.
    if (result.availability != m_result.availability)
        m_error.reset();
    m_result = result;
    refresh();
}

void RequestBanner::request()
{
    if (m_requesting)
        return;
    // Set before the provider is called, so a second press is ignored and an answer that arrives
    // at once still finds the flag to clear.
    m_requesting = true;
    m_error.reset();
    refresh();
    // The pointer is null when no provider was given or it has been destroyed. The flag is taken
    // back, so the button returns to its normal label.
    if (!m_lessons) {
        m_requesting = false;
        refresh();
        return;
    }
    m_lessons->requestLesson(m_matchId, this, [this](const LessonRequestResult &answer) {
        m_requesting = false;
        // An accepted answer needs no reset, since the old message was dropped when the request
        // began.
        if (!answer.accepted)
            m_error = answer.message;
        refresh();
    });
}

std::optional<QString> RequestBanner::percentage(const LessonFetchResult &result)
{
    // An absent index or total, or one below 1, gives no percentage, which also rules out a
    // division by zero.
    if (!result.stageIndex || !result.stageTotal || *result.stageIndex < 1 || *result.stageTotal < 1)
        return std::nullopt;
    // Stage 3 of 8 is 0.375, so 37.5 rounds to "38%". An index past the total is held at it: 9 of
    // 8 reads "100%".
    const double share = double(std::clamp(*result.stageIndex, qint64(0), *result.stageTotal)) / double(*result.stageTotal);
    return QString::number(qint64(std::lround(share * 100))) + QLatin1Char('%');
}

std::optional<QString> RequestBanner::quotaText(const LessonFetchResult &result)
{
    if (!result.limit)
        return std::nullopt;
    // A missing used count reads as 0. With 2 used, a limit of 5 and the period "June" the text is
    // "2 of 5 requests used in June".
    QString text = QString::number(result.used.value_or(0)) + QStringLiteral(" of ") + QString::number(*result.limit)
        + QStringLiteral(" requests used");
    return text + (result.period ? QStringLiteral(" in ") + *result.period : QStringLiteral(" this month"));
}

QString RequestBanner::stageLine(const LessonFetchResult &result)
{
    // The fallback stands in for an absent label, not for one that is present but empty.
    const QString label = result.stageLabel.value_or(kReadingReplay);
    const std::optional<QString> percent = percentage(result);
    return percent ? *percent + QStringLiteral("  ·  ") + label : label;
}

void RequestBanner::placeButton(const QString &label)
{
    // refresh() runs on many changes; keeping a button whose label still fits spares it from being
    // rebuilt each time.
    if (m_button && m_button->text() == label)
        return;
    delete m_button;
    // The callback holds a guarded pointer, so it does nothing once the banner is gone.
    QPointer<RequestBanner> self(this);
    m_button = CustomButton::primary(
        [self] {
            if (self)
                self->request();
        },
        PrimaryButtonOptions{.text = label}, m_actions);
    m_button->setObjectName(QStringLiteral("lesson-request-button"));
    // Index 0 puts the new button back in front of the quota text and the stretch, which stay in
    // the row from the constructor.
    m_actionRow->insertWidget(0, m_button, 0, Qt::AlignVCenter);
}

void RequestBanner::refresh()
{
    const LessonAvailability availability = m_result.availability;
    const bool generating = availability == LessonAvailability::Generating;
    const bool expired = availability == LessonAvailability::Expired;

    m_panel->setDimmed(expired);
    m_headline->setText(expired ? kExpiredHeadline : kHeadline);
    QString description;
    // While generating, the description stays empty and is hidden, leaving the room to the
    // progress block.
    if (expired)
        description = m_result.message.value_or(kExpiredFallback);
    else if (!generating)
        description = kOffer;
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());

    m_generation->setVisible(generating);
    if (generating) {
        const QString line = stageLine(m_result);
        // The line itself serves as the switcher's key, so a refresh with unchanged progress does
        // not start the fade again.
        if (m_stage->currentKey() != line) {
            auto *text = new DisplayText(
                line, [] { return AppTextStyles::control().withColor(lessonBannerStyle().stage); }, Qt::AlignLeft, 1);
            SwitchTransition fade;
            fade.inDuration = kStageFade;
            fade.outDuration = kStageFade;
            m_stage->switchTo(text, line, fade);
        }
    }

    const bool offers = !lessonIsBusyOrGone(availability);
    if (offers) {
        // A running request wins over the retry label, so pressing "Try again" turns it into
        // "Requesting..." until the answer comes.
        placeButton(m_requesting ? kRequesting : m_result.retryOfFailed ? kTryAgain : kRequest);
    } else {
        // Clearing the member along with the widget lets button() report none and makes the next
        // placeButton() build a new one.
        delete std::exchange(m_button, nullptr);
    }
    const std::optional<QString> quota = offers ? quotaText(m_result) : std::nullopt;
    m_quota->setText(quota.value_or(QString()));
    m_quota->setVisible(quota.has_value());
    m_actions->setVisible(offers);

    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value() && !m_error->isEmpty());
    m_panel->updateGeometry();
    // This request reaches MapPanel::event(), which measures the content again and centres it for
    // the changed texts.
    if (m_panel->content())
        m_panel->content()->updateGeometry();
}

} // namespace kestrevan::pga_lesson
