#pragma once

#include <QString>

namespace kestrevan {

// Which screen a route shows. The route table and the screen registry both name a screen by
// this key, so a route and its screen cannot drift apart by a typo.
enum class ScreenKey {
    GsiSetup,
    Login,
    EndUserLicenseAgreement,
    ManualAuth,
    Diagnostics,
    PerformanceMonitor,
    LessonViewer,
    Performance,
    GameAnalysis,
    Goals,
    Profile,
    Settings,
    CoachCallouts,
    PerformanceProfileEmpty,
    PgaDetail,
    SessionAnalysis,
};

// The screen's class name ("GoalsScreen", ...), as logs and diagnostics show it.
QString screenKeyName(ScreenKey key);

} // namespace kestrevan
