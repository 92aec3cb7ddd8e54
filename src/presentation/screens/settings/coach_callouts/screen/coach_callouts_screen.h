#pragma once

#include "core/navigation/navigation_history.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevan {

class CoachCalloutsProvider;
class SettingsHeader;
class SwapContent;
class SweepRelay;

struct CoachCalloutsScreenServices {
    CoachCalloutsProvider *provider = nullptr;
    CalloutPreviewCall preview{};
    // Its back moves ask the screen first while it is shown.
    NavigationHistory *history = nullptr;
    std::function<void(const QString &screenName)> logScreenView{};
};

// The coach callouts editor: the settings header over a tab bar of built-in callouts, timed
// prompts and conditional rules. Staged built-in changes are guarded: leaving the screen by a
// back move or leaving the first tab asks to save or discard them first.
class CoachCalloutsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTopSpace = 48;
    static constexpr int kTabBarGap = 32;
    static constexpr int kContentGap = 24;
    static constexpr int kBottomSpace = 160;
    static inline const QString kScreenName = QStringLiteral("coach_callouts");
    static inline const QString kEyebrow = QStringLiteral("SETTINGS");
    static inline const QString kTitle = QStringLiteral("Coach callouts");
    static inline const QString kSubtitle =
        QStringLiteral("Customise when the coach speaks. Adjust built-in callout timings or create your own "
                       "reminders. Changes "
                       "apply from your next match and use your selected voice and volume.");
    static inline const QString kRevealKey = QStringLiteral("settings.callouts.header");
    static inline const QString kUnsavedTitle = QStringLiteral("Unsaved callout changes");
    static inline const QString kKeepEditing = QStringLiteral("Keep editing");
    static inline const QString kDiscard = QStringLiteral("Discard");
    static inline const QString kSave = QStringLiteral("Save");

    explicit CoachCalloutsScreen(CoachCalloutsScreenServices services, QWidget *parent = nullptr);
    ~CoachCalloutsScreen() override;

    // "You have 2 built-in callout changes that are not saved yet. Save them, or discard them?"
    static QString unsavedMessage(int count);
    // The tab bar's segments for these counts of timed and conditional prompts.
    static QList<CalloutSegment> segmentsFor(int timedPrompts, int conditionalPrompts);

    int selectedTab() const { return m_selected; }
    SettingsHeader *header() const { return m_header; }
    CalloutSegmentBar *tabBar() const { return m_tabBar; }
    SwapContent *content() const { return m_content; }
    // The selected tab's view.
    QWidget *tabView() const;

    // A tap on tab `index`: leaving the first tab asks first.
    void selectTab(int index);
    // Answers true when the user may leave: nothing staged, or the staged changes were discarded
    // or saved. A failed save keeps the user here and shows why on the built-in tab.
    void _guardUnsaved(std::function<void(bool leave)> done);

private:
    void showTab(int index);
    void updateCounts();
    QWidget *buildTab(int index);

    CoachCalloutsScreenServices m_services;
    // The history may go first.
    QPointer<NavigationHistory> m_history;
    int m_selected = 0;
    SweepRelay *m_tabRelay;
    SettingsHeader *m_header;
    CalloutSegmentBar *m_tabBar;
    SwapContent *m_content;
};

} // namespace kestrevan
