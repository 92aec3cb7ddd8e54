/*
 * Gives each lesson availability state its lower-case word.
 */
#include "data/models/lessons/lesson_availability.h"

namespace kestrevan {

QString lessonAvailabilityName(LessonAvailability availability)
{
    switch (availability) {
    case LessonAvailability::None: return QStringLiteral("none");
    case LessonAvailability::Requestable: return QStringLiteral("requestable");
    case LessonAvailability::Generating: return QStringLiteral("generating");
    case LessonAvailability::Ready: return QStringLiteral("ready");
    case LessonAvailability::Expired: return QStringLiteral("expired");
    case LessonAvailability::Unreachable: return QStringLiteral("unreachable");
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // that check enum switches warn about a state without a word.
    return QString();
}

} // namespace kestrevan
