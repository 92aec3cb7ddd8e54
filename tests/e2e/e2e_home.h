#pragma once

#include "fake_coach_bundle.h"
#include "temp_dir.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrevan::test {

// A user's home for the application, in a temporary folder: the XDG folders, a Steam install with
// Dota 2 in a second library, the fake coach installed where the application keeps its coach, and
// a "browser" that only writes down the addresses it is asked to open.
class E2eHome {
public:
    E2eHome();

    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString applicationSupport() const;    // ~/.local/share/Kestrevan
    QString coachRuntimeDirectory() const; // ~/.cache/Kestrevan/runtime
    QString dotaFolder() const;
    QString gsiConfigPath() const;

    // The environment a user's desktop gives the program, on `display`, with `extra` added.
    QProcessEnvironment environment(const QByteArray &display,
                                    const QList<QPair<QString, QString>> &extra) const;

    // The addresses the application asked the browser to open, oldest first.
    QStringList openedUrls() const;

    FakeCoachBundle &coach() { return *m_coach; }

private:
    void installSteam();
    void installCoach();
    void installBrowser();

    TempDir m_dir;
    std::unique_ptr<FakeCoachBundle> m_coach;
};

} // namespace kestrevan::test
