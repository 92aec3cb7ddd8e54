#pragma once

#include "core/tour/tour_stop.h"

#include <QList>

namespace kestrevan {

// The anchor keys of the tour, one class per screen, and the stops each screen contributes. Each
// key is made once, on first use. A screen attaches a key to one element at a time (where it shows
// several like elements, the first one) through TourAnchorRegistry. The stop getters build fresh
// stops from TourCopy on every call and throw TourCopyError when the copy lacks an entry or field;
// only kTourStops() calls them.

class MainTabsTour {
public:
    static const TourAnchorKey &tabPerformanceProfile(); // tab 0, "Performance Profile"
    static const TourAnchorKey &tabGameAnalysis();       // tab 1, "Game Analysis"
    static const TourAnchorKey &tabGoalSetting();        // tab 2, "Goal Setting"

    static QList<TourStop> performanceProfile(); // stop 1
    static QList<TourStop> goalSetting();        // stop 7
    static QList<TourStop> gameAnalysis();       // stop 18
};

class PpTour {
public:
    static const TourAnchorKey &avatar();
    static const TourAnchorKey &aiSummary();
    static const TourAnchorKey &strengths();
    static const TourAnchorKey &topPicks();
    static const TourAnchorKey &startCoachedSession();

    static QList<TourStop> stops(); // 2-6
};

class GoalsTour {
public:
    static const TourAnchorKey &suggestedTab();
    static const TourAnchorKey &comfortHeroes();
    static const TourAnchorKey &customTab();
    static const TourAnchorKey &customCarrySelector();
    static const TourAnchorKey &metaPicks();
    static const TourAnchorKey &areasToFocus();
    static const TourAnchorKey &launchGameButton();
    static const TourAnchorKey &header(); // attached, highlighted by no stop

    static QList<TourStop> stops(); // 8-14
};

class SessionTour {
public:
    static const TourAnchorKey &summary();
    static const TourAnchorKey &matchCard();
    static const TourAnchorKey &viewFullMatch();

    static QList<TourStop> stops(); // 15-17
};

class GaTour {
public:
    static const TourAnchorKey &matchHistory();

    static QList<TourStop> stops(); // 19
};

class PgaTour {
public:
    static const TourAnchorKey &debriefTab();
    static const TourAnchorKey &matchSummary();
    static const TourAnchorKey &earlyGame();
    static const TourAnchorKey &scorecardTab();

    static QList<TourStop> stops(); // 20-23
};

class SettingsTour {
public:
    static const TourAnchorKey &voiceChange();
    static const TourAnchorKey &voiceFeedback();
    static const TourAnchorKey &voiceVolume();
    static const TourAnchorKey &roleHotkeys();
    static const TourAnchorKey &appUpdates();
    static const TourAnchorKey &troubleshooting();
    static const TourAnchorKey &deleteAccount();

    static QList<TourStop> stops(); // 24-30
};

// The 31 stops in tour order, each with its index set to its position. Built on the first call
// that succeeds; a copy without an entry or field makes each call throw TourCopyError.
const QList<TourStop> &kTourStops();

// The stop list built afresh from the current copy, uncached.
QList<TourStop> buildTourStops();

} // namespace kestrevan
