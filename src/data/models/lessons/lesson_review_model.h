#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One key moment of a lesson card.
struct LessonMoment {
    QString time; // as the document gives it, shown unchanged
    QString label;
    bool danger = false;

    bool operator==(const LessonMoment &) const = default;
};

// A finished lane lesson: a signed web page and the card shown beside it.
struct LessonReviewModel {
    static constexpr qint64 kDefaultViewWindowEnd = 600;

    QString status; // the lesson module's; "complete" when finished
    QString viewerUrl;
    qint64 lessonCount = 0;
    QList<LessonMoment> moments;
    qint64 viewWindowStart = 0;             // seconds into the match
    qint64 viewWindowEnd = kDefaultViewWindowEnd;

    bool isComplete() const { return status == QLatin1String("complete") && !viewerUrl.isEmpty(); }

    // None when `json` is no lesson document (no lane-lessons module or no page URL). A number key
    // holding anything but a number or null throws JsonTypeError: the whole answer is unreadable.
    static std::optional<LessonReviewModel> fromJson(const QJsonObject &json);

    bool operator==(const LessonReviewModel &) const = default;
};

} // namespace kestrevan
