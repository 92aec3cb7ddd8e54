#pragma once

#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevan {

class DisplayText;
class MmssPickerField;
class StepperButton;
class StyledText;

// The texts of a rule's timing as the editor holds them.
struct RuleTimingTexts {
    int timesPerMatch = 1;
    QString rearm{};
    QString hold{};
    QString notBefore{};
};

// The rule's "TIMING" section: a header that opens and closes it with a one-line summary, then
// the times-per-match stepper, "Repeat gap", "Must stay true for" and "Don't fire before". The
// texts live with the owner; every change is reported through `onChanged`.
class AdvancedTimingSection final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinTimes = 1;
    static constexpr int kMaxTimes = 20;
    static constexpr double kArrowSize = 20;
    static constexpr int kRowGap = 8;
    static constexpr int kFieldGap = 12;
    static constexpr int kStepGap = 6;
    static constexpr double kStepSide = 30;
    static constexpr double kStepIconSize = 15;
    static inline const QString kTitle = QStringLiteral("Advanced timing");
    static inline const QString kTimesHeading = QStringLiteral("TIMES PER MATCH");
    static inline const QString kTimesInfo =
        QStringLiteral("How many times this reminder can fire in a single match. Set to 1 for a one-off nudge.");
    static inline const QString kRearmLabel = QStringLiteral("Repeat gap");
    static inline const QString kRearmInfo = QStringLiteral(
        "The shortest time before this rule can speak again while its conditions stay true. This stops the coach "
        "repeating itself. Ignored when it fires once per match.");
    static inline const QString kRearmOnce = QStringLiteral("Not needed, it fires once");
    static inline const QString kHoldLabel = QStringLiteral("Must stay true for");
    static inline const QString kHoldInfo = QStringLiteral(
        "The condition must hold for this long, without a break, before the coach speaks. For example, health below "
        "10% for 0:20 straight. If it recovers early, the timer starts over. At 0:00 the coach speaks right away.");
    static inline const QString kHoldFootnote = QStringLiteral("At 0:00, right away");
    static inline const QString kStartLabel = QStringLiteral("Don't fire before");
    static inline const QString kStartInfo = QStringLiteral(
        "Ignore this rule until this point on the game clock. For example, 10:00 means never before the ten minute "
        "mark. Leave at 0:00 to allow it from match start.");
    static inline const QString kStartGated = QStringLiteral("Optional, a clock condition already limits this");
    static inline const QString kStartFootnote = QStringLiteral("At 0:00, from match start");

    AdvancedTimingSection(RuleTimingTexts texts, bool open, bool clockGated,
                          std::function<void(const RuleTimingTexts &texts)> onChanged, QWidget *parent = nullptr);

    // "fires up to <n> times, every <gap>" or "fires once per match", then the hold and the start
    // when they read as more than 0.
    static QString summary(const RuleTimingTexts &texts);

    bool isOpen() const { return m_open; }
    void toggle();
    const RuleTimingTexts &texts() const { return m_texts; }
    // Texts set from outside (the facts' defaults); the fields follow.
    void setTexts(const RuleTimingTexts &texts);
    void setClockGated(bool gated);

    PressableWidget *header() const { return m_header; }
    DisplayText *summaryText() const { return m_summary; }
    // None while closed.
    StepperButton *minus() const { return m_minus; }
    StepperButton *plus() const { return m_plus; }
    StyledText *timesText() const { return m_times; }
    MmssPickerField *rearmField() const { return m_rearm; }
    MmssPickerField *holdField() const { return m_hold; }
    MmssPickerField *startField() const { return m_start; }

    void stepTimes(int step);

private:
    class Header;

    void rebuildBody();
    QWidget *_timesPerMatch();
    void changed();

    RuleTimingTexts m_texts;
    bool m_open;
    bool m_clockGated;
    std::function<void(const RuleTimingTexts &)> m_onChanged;
    PressableWidget *m_header;
    DisplayText *m_summary;
    QPointer<QWidget> m_body;
    StepperButton *m_minus = nullptr;
    StepperButton *m_plus = nullptr;
    StyledText *m_times = nullptr;
    MmssPickerField *m_rearm = nullptr;
    MmssPickerField *m_hold = nullptr;
    MmssPickerField *m_start = nullptr;
};

} // namespace kestrevan
