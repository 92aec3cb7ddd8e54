#include "presentation/widgets/motion/motion_environment.h"

#include "core/utils/app_lifecycle.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace kestrevan {

namespace {

struct State {
    std::optional<bool> override;
    std::optional<bool> desktop; // cached answer
};

State &state()
{
    static State s;
    return s;
}

// A boolean the way GTK writes it in settings.ini.
std::optional<bool> gtkBool(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    return std::nullopt;
}

bool gtkDisables(const QString &file)
{
    if (!QFileInfo::exists(file))
        return false;
    const QSettings settings(file, QSettings::IniFormat);
    const std::optional<bool> enabled =
        gtkBool(settings.value(QStringLiteral("Settings/gtk-enable-animations")));
    return enabled.has_value() && !*enabled;
}

bool kdeDisables(const QString &file)
{
    if (!QFileInfo::exists(file))
        return false;
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant factor = settings.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor.isValid())
        return false;
    bool ok = false;
    const double value = factor.toString().trimmed().toDouble(&ok);
    return ok && value == 0.0;
}

} // namespace

bool MotionEnvironment::reduced(const QWidget *context)
{
    Q_UNUSED(context);
    if (state().override)
        return *state().override;
    return desktopDisablesAnimations();
}

bool MotionEnvironment::foreground()
{
    return AppLifecycle::instance().isForeground();
}

void MotionEnvironment::setReducedOverride(std::optional<bool> reduced)
{
    state().override = reduced;
}

bool MotionEnvironment::desktopDisablesAnimations()
{
    State &s = state();
    if (!s.desktop)
        s.desktop = desktopDisablesAnimationsIn(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return *s.desktop;
}

void MotionEnvironment::refreshDesktopSetting()
{
    state().desktop.reset();
}

bool MotionEnvironment::desktopDisablesAnimationsIn(const QString &configHome)
{
    if (configHome.isEmpty())
        return false;
    const QDir dir(configHome);
    return gtkDisables(dir.filePath(QStringLiteral("gtk-3.0/settings.ini"))) ||
           gtkDisables(dir.filePath(QStringLiteral("gtk-4.0/settings.ini"))) ||
           kdeDisables(dir.filePath(QStringLiteral("kdeglobals")));
}

} // namespace kestrevan
