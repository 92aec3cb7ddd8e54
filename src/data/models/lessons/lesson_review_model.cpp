/*
 * Turns a lesson answer into a review in two stages. First the path from "modules" down to
 * "visual_html" must lead to a non-empty page URL, and any break in it gives none. Then the card
 * supplies the count, moments and view window, with a default for whatever it lacks.
 */
#include "data/models/lessons/lesson_review_model.h"

#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

// Element `index` of a view window, when the window is a list holding a number there.
std::optional<qint64> lessonWindowElement(const QJsonValue &window, qsizetype index)
{
    if (!window.isArray())
        return std::nullopt;
    const QJsonArray list = window.toArray();
    // The length is checked before the element is touched, so a short window gives none for its
    // missing end.
    if (index >= list.size() || !list.at(index).isDouble())
        return std::nullopt;
    return asInt(list.at(index));
}

QList<LessonMoment> readLessonMoments(const QJsonValue &value)
{
    QList<LessonMoment> moments;
    if (!value.isArray())
        return moments;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject moment = entry.toObject();
        const QJsonValue time = moment.value(QStringLiteral("time"));
        // A moment without a time is dropped, while one without a label is kept.
        if (time.isUndefined() || time.isNull())
            continue;
        // Only the JSON value true marks danger; 1 or "true" leaves it false.
        moments.append({strict::textForm(time), strict::textForm(moment.value(QStringLiteral("label"))),
                        moment.value(QStringLiteral("danger")) == QJsonValue(true)});
    }
    return moments;
}

} // namespace

std::optional<LessonReviewModel> LessonReviewModel::fromJson(const QJsonObject &json)
{
    const QJsonValue modules = json.value(QStringLiteral("modules"));
    if (!modules.isObject())
        return std::nullopt;
    const QJsonValue laneLessons = modules.toObject().value(QStringLiteral("lane_lessons"));
    if (!laneLessons.isObject())
        return std::nullopt;
    const QJsonObject module = laneLessons.toObject();
    const QJsonValue signedUrls = module.value(QStringLiteral("signed_urls"));
    if (!signedUrls.isObject())
        return std::nullopt;
    const QString viewerUrl = strict::textForm(signedUrls.toObject().value(QStringLiteral("visual_html")));
    if (viewerUrl.isEmpty())
        return std::nullopt;

    const QJsonValue cardValue = json.value(QStringLiteral("card"));
    // Without a card object the reads below still work and give 0 lessons, no moments and the
    // window 0 to 600.
    const QJsonObject card = cardValue.isObject() ? cardValue.toObject() : QJsonObject();
    // Kept by no field, yet numbers all the same: anything else makes the answer unreadable.
    strict::optionalTruncatedInt(json, QStringLiteral("hero_id"));
    strict::optionalTruncatedInt(card, QStringLiteral("danger_zones"));

    LessonReviewModel model;
    // The module's own status wins; the top-level one is used only when that is absent or null,
    // not when it is an empty text.
    QJsonValue status = module.value(QStringLiteral("status"));
    if (status.isUndefined() || status.isNull())
        status = json.value(QStringLiteral("status"));
    model.status = strict::textForm(status);
    model.viewerUrl = viewerUrl;
    model.lessonCount = strict::optionalTruncatedInt(card, QStringLiteral("lesson_count")).value_or(0);
    model.moments = readLessonMoments(card.value(QStringLiteral("moments")));
    const QJsonValue window = card.value(QStringLiteral("view_window"));
    // Each end falls back on its own: [120] gives 120 to 600.
    model.viewWindowStart = lessonWindowElement(window, 0).value_or(0);
    model.viewWindowEnd = lessonWindowElement(window, 1).value_or(kDefaultViewWindowEnd);
    return model;
}

} // namespace kestrevan
