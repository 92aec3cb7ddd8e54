#pragma once

#include "presentation/widgets/goals/launch_game_emphasis.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevan {

class DisplayText;
class GoalEyebrow;
class GoalPrimaryButton;
class TourAnchorRegistry;

// The goals screen's header: eyebrow, headline, explanation and the blue note on the left (texts
// at most 560 wide), and 24 units to the right the Launch Game button in its launch emphasis.
class GoalsHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTextMaxWidth = 560;
    static constexpr double kButtonGap = 24;

    static inline const QString kEyebrow = QStringLiteral("Goal setting");
    static inline const QString kHeadline = QStringLiteral("Pre-game strategy");
    static inline const QString kBody = QStringLiteral(
        "Our recommended role and heroes for your next match, based on your history, the meta and our "
        "coaches. Prefer a different role? Pick up to two and we'll tailor the suggestions and focus areas.");
    static inline const QString kNote =
        QStringLiteral("Select the same roles when you queue to stay aligned with your coaching plan.");

    // No action disables the button. The emphasis asks `location` whether the goals screen shows
    // and plays for each request of `cue`.
    GoalsHeader(const QString &label, std::function<void()> action, LaunchGameEmphasis::LocationFn location,
                CoachedSessionCue *cue = nullptr, QWidget *parent = nullptr);

    // The owner's rebuild: a new label or action replaces the button inside the emphasis.
    void setButton(const QString &label, std::function<void()> action);
    // Attaches the header and the button as tour anchors.
    void attachAnchors(TourAnchorRegistry &anchors);

    GoalPrimaryButton *button() const { return m_button; }
    LaunchGameEmphasis *emphasis() const { return m_emphasis; }
    DisplayText *note() const { return m_note; }

private:
    QWidget *m_buttonSlot;
    GoalPrimaryButton *m_button = nullptr;
    LaunchGameEmphasis *m_emphasis;
    DisplayText *m_note;
    QString m_label;
    bool m_hasAction = false;
};

} // namespace kestrevan
