#pragma once

#include "data/models/lessons/lesson_availability.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace kestrevan {

class CrossFadeSwitcher;
class CustomButton;
class DisplayText;
class KestrevanLoader;
class LessonsProvider;

namespace pga_lesson {

class MapPanel;

// The lesson banner while no lesson is ready: the offer to request one with the month's quota,
// the generation progress, or the expiry notice (dimmed, no button). A refused request leaves its
// message under the row until the state changes or the user tries again.
class RequestBanner : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEyebrow = QStringLiteral("LANE FARMING REVIEW · LANING 0-10 MIN");
    static inline const QString kHeadline = QStringLiteral("See your laning the way the coach saw it.");
    static inline const QString kExpiredHeadline = QStringLiteral("Lane lesson no longer available");
    static inline const QString kOffer = QStringLiteral(
        "Get a personal review of your laning phase: routes, danger zones and lessons drawn on the map.");
    static inline const QString kExpiredFallback = QStringLiteral(
        "This match's replay data has expired. Lessons can be generated for about 90 days after a match is analyzed.");
    static inline const QString kRequest = QStringLiteral("Request lane lesson");
    static inline const QString kRequesting = QStringLiteral("Requesting...");
    static inline const QString kTryAgain = QStringLiteral("Try again");
    static inline const QString kReadingReplay = QStringLiteral("Reading your replay");
    static constexpr double kDescriptionMaxWidth = 520;
    static constexpr std::chrono::milliseconds kStageFade{150};

    RequestBanner(QString matchId, LessonFetchResult result, LessonsProvider *lessons, QWidget *parent = nullptr);

    const LessonFetchResult &result() const { return m_result; }
    // A new stored result; a changed availability clears the refusal message.
    void setResult(const LessonFetchResult &result);
    bool isRequesting() const { return m_requesting; }
    std::optional<QString> error() const { return m_error; }
    // Asks for a lesson; ignored while a request is under way.
    void request();

    // "38%" of a generation's stage, none when not known.
    static std::optional<QString> percentage(const LessonFetchResult &result);
    // "0 of 5 requests used this month"; none without a limit.
    static std::optional<QString> quotaText(const LessonFetchResult &result);
    // The generation line: the percentage and "  ·  " when known, then the stage label.
    static QString stageLine(const LessonFetchResult &result);

    MapPanel *panel() const { return m_panel; }
    DisplayText *headline() const { return m_headline; }
    DisplayText *description() const { return m_description; }
    // None unless generating.
    QWidget *generationBlock() const { return m_generation; }
    CrossFadeSwitcher *stage() const { return m_stage; }
    // None while generating or expired.
    CustomButton *button() const { return m_button; }
    DisplayText *quota() const { return m_quota; }
    DisplayText *errorText() const { return m_errorText; }

private:
    void refresh();
    void placeButton(const QString &label);

    QString m_matchId;
    LessonFetchResult m_result;
    QPointer<LessonsProvider> m_lessons;
    bool m_requesting = false;
    std::optional<QString> m_error;

    MapPanel *m_panel;
    DisplayText *m_headline;
    DisplayText *m_description;
    QWidget *m_generation;
    KestrevanLoader *m_loader;
    CrossFadeSwitcher *m_stage;
    QWidget *m_actions;
    QHBoxLayout *m_actionRow;
    CustomButton *m_button = nullptr;
    DisplayText *m_quota;
    DisplayText *m_errorText;
};

} // namespace pga_lesson
} // namespace kestrevan
