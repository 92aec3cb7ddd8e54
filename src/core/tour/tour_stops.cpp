/*
 * Defines the tour's anchor keys and stops and joins them into one numbered list. Each stop pairs
 * a key with texts that TourCopy holds under a separate copy key, so TourCopy::load must have
 * succeeded before a stop function runs; otherwise the lookup throws. buildTourStops joins the
 * lists in tour order and sets the indices, and kTourStops keeps the result for the process. A
 * stop taken straight from a screen's own function still has index -1.
 */
#include "core/tour/tour_stops.h"

#include "core/tour/tour_copy.h"

#include <optional>

namespace kestrevan {

namespace {

// The flag sets of the stop table: skip shown, scrolled into view, action-driven.
constexpr TourStop::Flags kShown{.showSkip = true, .scrollIntoView = true, .actionDriven = false};
// Used by the welcome card, which has no anchor to scroll to, by the main tab stops and by the
// custom carry selector.
constexpr TourStop::Flags kInPlace{.showSkip = true, .scrollIntoView = false, .actionDriven = false};
constexpr TourStop::Flags kActionDriven{.showSkip = true, .scrollIntoView = true, .actionDriven = true};
// Used by the last stop of PgaTour and the last of SettingsTour.
constexpr TourStop::Flags kNoSkip{.showSkip = false, .scrollIntoView = true, .actionDriven = false};
// Used by the goals launch stop, where the card offers no way to skip and the user goes on through
// the real button.
constexpr TourStop::Flags kNoSkipActionDriven{.showSkip = false, .scrollIntoView = true, .actionDriven = true};

// A stop whose texts come from the copy entry `copyKey`.
TourStop stop(const char *copyKey, const std::optional<TourAnchorKey> &anchor, TourPlacement placement,
              TourStop::Flags flags)
{
    const QString key = QString::fromLatin1(copyKey);
    // Without an anchor the list stays empty, and primaryAnchorKey then returns nullopt.
    QList<TourAnchorKey> anchors;
    if (anchor)
        anchors.append(*anchor);
    // A missing title or body throws TourCopyError and ends the whole build, while a missing
    // button label becomes "Next". The stop holds its own strings, so a later change to the copy
    // does not reach it.
    return TourStop(TourCopy::title(key), TourCopy::body(key), anchors, placement, TourCopy::primaryButton(key),
                    flags);
}

TourStop welcomeModal()
{
    return stop("welcome", std::nullopt, TourPlacement::welcomeModal, kInPlace);
}

} // namespace

// Defines the accessor of one key. The function-local static is created on the first call, so the
// keys do not depend on the initialisation order of other translation units, and later calls
// return the same object. Keys compare by label, so each label must be unique: two accessors with
// one label would share one element in the anchor registry. The label has to be a string literal
// for QStringLiteral.
#define KESTREVAN_TOUR_KEY(Class, name, label)                                                               \
    const TourAnchorKey &Class::name()                                                                     \
    {                                                                                                      \
        static const TourAnchorKey key(QStringLiteral(label));                                             \
        return key;                                                                                        \
    }

// These labels are separate from the copy keys: tabPerformanceProfile is labelled "tour_tab_pp",
// while its stop reads its texts from "main_tabs.performance_profile". Renaming one does not
// rename the other.
KESTREVAN_TOUR_KEY(MainTabsTour, tabPerformanceProfile, "tour_tab_pp")
KESTREVAN_TOUR_KEY(MainTabsTour, tabGameAnalysis, "tour_tab_game_analysis")
KESTREVAN_TOUR_KEY(MainTabsTour, tabGoalSetting, "tour_tab_goal_setting")

KESTREVAN_TOUR_KEY(PpTour, avatar, "tour_pp_avatar")
KESTREVAN_TOUR_KEY(PpTour, aiSummary, "tour_pp_ai_summary")
KESTREVAN_TOUR_KEY(PpTour, strengths, "tour_pp_strengths")
KESTREVAN_TOUR_KEY(PpTour, topPicks, "tour_pp_top_picks")
KESTREVAN_TOUR_KEY(PpTour, startCoachedSession, "tour_pp_start_coached_session")

KESTREVAN_TOUR_KEY(GoalsTour, suggestedTab, "tour_goals_suggested_tab")
KESTREVAN_TOUR_KEY(GoalsTour, comfortHeroes, "tour_goals_comfort_heroes")
KESTREVAN_TOUR_KEY(GoalsTour, customTab, "tour_goals_custom_tab")
KESTREVAN_TOUR_KEY(GoalsTour, customCarrySelector, "tour_goals_custom_carry_selector")
KESTREVAN_TOUR_KEY(GoalsTour, metaPicks, "tour_goals_meta_picks")
KESTREVAN_TOUR_KEY(GoalsTour, areasToFocus, "tour_goals_areas_to_focus")
KESTREVAN_TOUR_KEY(GoalsTour, launchGameButton, "tour_goals_launch_game_button")
KESTREVAN_TOUR_KEY(GoalsTour, header, "tour_goals_header")

KESTREVAN_TOUR_KEY(SessionTour, summary, "tour_session_summary")
KESTREVAN_TOUR_KEY(SessionTour, matchCard, "tour_session_match_card")
KESTREVAN_TOUR_KEY(SessionTour, viewFullMatch, "tour_session_view_full_match")

KESTREVAN_TOUR_KEY(GaTour, matchHistory, "tour_ga_match_history")

KESTREVAN_TOUR_KEY(PgaTour, debriefTab, "tour_pga_debrief_tab")
KESTREVAN_TOUR_KEY(PgaTour, matchSummary, "tour_pga_match_summary")
KESTREVAN_TOUR_KEY(PgaTour, earlyGame, "tour_pga_early_game")
KESTREVAN_TOUR_KEY(PgaTour, scorecardTab, "tour_pga_scorecard_tab")

KESTREVAN_TOUR_KEY(SettingsTour, voiceChange, "tour_settings_voice_change")
KESTREVAN_TOUR_KEY(SettingsTour, voiceFeedback, "tour_settings_voice_feedback")
KESTREVAN_TOUR_KEY(SettingsTour, voiceVolume, "tour_settings_voice_volume")
KESTREVAN_TOUR_KEY(SettingsTour, roleHotkeys, "tour_settings_role_hotkeys")
KESTREVAN_TOUR_KEY(SettingsTour, appUpdates, "tour_settings_app_updates")
KESTREVAN_TOUR_KEY(SettingsTour, troubleshooting, "tour_settings_troubleshooting")
KESTREVAN_TOUR_KEY(SettingsTour, deleteAccount, "tour_settings_delete_account")

#undef KESTREVAN_TOUR_KEY

QList<TourStop> MainTabsTour::performanceProfile()
{
    // Each main tab stop is a list of its own, because buildTourStops puts it just before the
    // stops of the screen it leads to.
    return {stop("main_tabs.performance_profile", tabPerformanceProfile(), TourPlacement::belowAnchor, kInPlace)};
}

QList<TourStop> MainTabsTour::goalSetting()
{
    return {stop("main_tabs.goal_setting", tabGoalSetting(), TourPlacement::belowAnchor, kInPlace)};
}

QList<TourStop> MainTabsTour::gameAnalysis()
{
    return {stop("main_tabs.game_analysis", tabGameAnalysis(), TourPlacement::belowAnchor, kInPlace)};
}

QList<TourStop> PpTour::stops()
{
    // The order here is the order of the tour. The last stop is action-driven, so the user goes on
    // by using the real start button.
    return {
        stop("pp.avatar", avatar(), TourPlacement::belowAnchor, kShown),
        stop("pp.ai_summary", aiSummary(), TourPlacement::centered, kShown),
        stop("pp.strengths", strengths(), TourPlacement::centered, kShown),
        stop("pp.top_picks", topPicks(), TourPlacement::centered, kShown),
        stop("pp.start_coached_session", startCoachedSession(), TourPlacement::belowAnchor, kActionDriven),
    };
}

QList<TourStop> GoalsTour::stops()
{
    // The custom tab's stop comes before that of the carry selector, which is the one stop here
    // that is not scrolled into view. The launch stop closes the list without a skip offer.
    return {
        stop("goals.suggested_tab", suggestedTab(), TourPlacement::belowAnchor, kShown),
        stop("goals.comfort_heroes", comfortHeroes(), TourPlacement::centered, kShown),
        stop("goals.custom_tab", customTab(), TourPlacement::belowAnchor, kShown),
        stop("goals.custom_carry_selector", customCarrySelector(), TourPlacement::centered, kInPlace),
        stop("goals.meta_picks", metaPicks(), TourPlacement::centered, kShown),
        stop("goals.areas_to_focus", areasToFocus(), TourPlacement::centered, kShown),
        stop("goals.launch_game", launchGameButton(), TourPlacement::belowAnchor, kNoSkipActionDriven),
    };
}

QList<TourStop> SessionTour::stops()
{
    return {
        stop("session.summary", summary(), TourPlacement::centered, kShown),
        stop("session.match_card", matchCard(), TourPlacement::centered, kShown),
        stop("session.view_full_match", viewFullMatch(), TourPlacement::centered, kShown),
    };
}

QList<TourStop> GaTour::stops()
{
    // The only stop of this screen is action-driven: the user goes on by using the match history
    // itself.
    return {stop("ga.match_history", matchHistory(), TourPlacement::centered, kActionDriven)};
}

QList<TourStop> PgaTour::stops()
{
    return {
        stop("pga.debrief_tab", debriefTab(), TourPlacement::belowAnchor, kShown),
        stop("pga.match_summary", matchSummary(), TourPlacement::centered, kShown),
        stop("pga.early_game", earlyGame(), TourPlacement::centered, kShown),
        stop("pga.scorecard_tab", scorecardTab(), TourPlacement::belowAnchor, kNoSkip),
    };
}

QList<TourStop> SettingsTour::stops()
{
    // The first three cards sit below their anchors and the others are centred. The last stop here
    // also ends the whole tour and offers no skip.
    return {
        stop("settings.voice_change", voiceChange(), TourPlacement::belowAnchor, kShown),
        stop("settings.voice_feedback", voiceFeedback(), TourPlacement::belowAnchor, kShown),
        stop("settings.voice_volume", voiceVolume(), TourPlacement::belowAnchor, kShown),
        stop("settings.role_hotkeys", roleHotkeys(), TourPlacement::centered, kShown),
        stop("settings.app_updates", appUpdates(), TourPlacement::centered, kShown),
        stop("settings.troubleshooting", troubleshooting(), TourPlacement::centered, kShown),
        stop("settings.delete_account", deleteAccount(), TourPlacement::centered, kNoSkip),
    };
}

QList<TourStop> buildTourStops()
{
    QList<TourStop> stops{welcomeModal()};
    // The positions come out as welcome 0, profile tab 1, PpTour 2 to 6, goal tab 7, GoalsTour 8
    // to 14, SessionTour 15 to 17, analysis tab 18, GaTour 19, PgaTour 20 to 23 and SettingsTour
    // 24 to 30. Adding a stop shifts the index of those after it.
    stops << MainTabsTour::performanceProfile() << PpTour::stops() << MainTabsTour::goalSetting()
          << GoalsTour::stops() << SessionTour::stops() << MainTabsTour::gameAnalysis() << GaTour::stops()
          << PgaTour::stops() << SettingsTour::stops();
    // Numbering comes last, on the joined list; done per screen, each part would start again at 0.
    return bakeTourStops(std::move(stops));
}

// The first successful call fixes the texts for the rest of the process, so loading or resetting
// the copy afterwards does not change these stops. Calling this before the copy is loaded throws
// TourCopyError.
const QList<TourStop> &kTourStops()
{
    // A throwing initialiser leaves the list unbuilt, so the next call tries again.
    static const QList<TourStop> stops = buildTourStops();
    return stops;
}

} // namespace kestrevan
