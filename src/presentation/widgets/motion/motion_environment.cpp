#include "presentation/widgets/motion/motion_environment.h"

#include "core/utils/app_lifecycle.h"
#include "core/utils/process_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace kestrevan {

namespace {

struct State {
    std::optional<bool> override;
    std::optional<bool> desktop; // cached answer of the files
    std::optional<bool> gnome;   // GNOME's answer, once it came
    bool gnomeAsked = false;
    int gnomeRound = 0; // a refresh drops answers to earlier questions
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

// GNOME keeps its switch in its settings database, not in a file: ask it once, in the
// background. Until it answers (or where there is no GNOME) the files decide alone.
void askGnome()
{
    State &s = state();
    if (s.gnomeAsked || !QCoreApplication::instance())
        return;
    s.gnomeAsked = true;
    static QObject *context = new QObject; // lives for the process
    const int round = s.gnomeRound;
    ProcessSpec spec;
    spec.program = QStringLiteral("gsettings");
    spec.arguments = MotionEnvironment::gnomeQuery();
    spec.timeout = std::chrono::seconds(2);
    ProcessRunner::instance().run(spec, context, [round](const ProcessOutcome &outcome) {
        State &s = state();
        if (round != s.gnomeRound || !outcome.succeeded())
            return;
        s.gnome = MotionEnvironment::gnomeDisables(outcome.standardOutput);
    });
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
    askGnome();
    return *s.desktop || s.gnome.value_or(false);
}

void MotionEnvironment::refreshDesktopSetting()
{
    State &s = state();
    s.desktop.reset();
    s.gnome.reset();
    s.gnomeAsked = false;
    ++s.gnomeRound;
}

QStringList MotionEnvironment::gnomeQuery()
{
    return {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
            QStringLiteral("enable-animations")};
}

bool MotionEnvironment::gnomeDisables(const QByteArray &answer)
{
    return answer.trimmed() == "false";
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
