#include "core/navigation/screen_key.h"

namespace kestrevan {

QString screenKeyName(ScreenKey key)
{
    switch (key) {
    case ScreenKey::GsiSetup: return QStringLiteral("GsiSetupScreen");
    case ScreenKey::Login: return QStringLiteral("LoginScreen");
    case ScreenKey::EndUserLicenseAgreement: return QStringLiteral("EndUserLicenseAgreementScreen");
    case ScreenKey::ManualAuth: return QStringLiteral("ManualAuthScreen");
    case ScreenKey::Diagnostics: return QStringLiteral("DiagnosticsScreen");
    case ScreenKey::PerformanceMonitor: return QStringLiteral("PerformanceMonitorScreen");
    case ScreenKey::LessonViewer: return QStringLiteral("LessonViewerScreen");
    case ScreenKey::Performance: return QStringLiteral("PerformanceScreen");
    case ScreenKey::GameAnalysis: return QStringLiteral("GameAnalysisScreen");
    case ScreenKey::Goals: return QStringLiteral("GoalsScreen");
    case ScreenKey::Profile: return QStringLiteral("ProfileScreen");
    case ScreenKey::Settings: return QStringLiteral("SettingsScreen");
    case ScreenKey::CoachCallouts: return QStringLiteral("CoachCalloutsScreen");
    case ScreenKey::PerformanceProfileEmpty: return QStringLiteral("PerformanceProfileEmptyScreen");
    case ScreenKey::PgaDetail: return QStringLiteral("PgaDetailScreen");
    case ScreenKey::SessionAnalysis: return QStringLiteral("SessionAnalysis");
    }
    return QString();
}

} // namespace kestrevan
