#pragma once

#include "data/models/lessons/lesson_review_model.h"

#include <QString>

#include <optional>

namespace kestrevan {

// What can be offered for one match's lane lesson.
enum class LessonAvailability {
    None,        // nothing can be offered: not eligible, not found, or nothing usable said
    Requestable, // the user may request one (again, after a failed or refused attempt)
    Generating,
    Ready,       // the result carries the review
    Expired,     // the match's replay data is too old
    Unreachable, // the lessons service failed to answer or gave an unreadable answer
};

// "none", "requestable", "generating", "ready", "expired", "unreachable".
QString lessonAvailabilityName(LessonAvailability availability);

// One match's lesson state as the availability endpoint reports it. The quota fields and
// `retryOfFailed` are set only for requestable, the stage fields only for generating.
struct LessonFetchResult {
    LessonAvailability availability = LessonAvailability::None;
    std::optional<LessonReviewModel> review; // ready only
    std::optional<qint64> used;
    std::optional<qint64> limit;
    std::optional<QString> period;
    bool retryOfFailed = false;
    std::optional<QString> message;
    std::optional<QString> stageLabel; // never empty
    std::optional<qint64> stageIndex;
    std::optional<qint64> stageTotal;

    bool operator==(const LessonFetchResult &) const = default;
};

// The answer to one lesson request. The quota is set only for an accepted generating request and
// for a quota refusal.
struct LessonRequestResult {
    bool accepted = false; // taken, or the lesson is already ready
    LessonAvailability availability = LessonAvailability::None;
    std::optional<QString> message; // what to tell the user
    std::optional<qint64> used;
    std::optional<qint64> limit;

    bool operator==(const LessonRequestResult &) const = default;
};

} // namespace kestrevan
