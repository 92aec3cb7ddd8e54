#pragma once

#include "app_run.h"
#include "e2e_home.h"
#include "e2e_peers.h"
#include "x_session.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kestrevan::test {

// A failed check: what a user (or a peer) should have seen, and what there was instead.
struct StepFailure {
    QString what;
};

// Everything one end-to-end run works with: the X server, the home, the peers, the runs of the
// program, and the output folder its pictures and logs go to. Each check throws StepFailure,
// which the scenario turns into a message naming its step. When it goes, it kills what it
// started that still runs, by pid.
class E2eSession {
public:
    E2eSession();
    ~E2eSession();

    // Why the run cannot take place here (no X server, no Secret Service), or empty.
    QString setUp();

    XSession &x() { return m_x; }
    E2eHome &home() { return m_home; }
    E2ePeers &peers() { return m_peers; }
    AppRun &app() { return *m_app; }
    QString outputFolder() const { return m_output.path(); }

    // Starts the program as a user does, with no arguments (`arguments` for a link).
    AppRun &startApp(const QString &name, const QStringList &arguments = {});
    // The program's window: mapped, titled "Kestrevan", at its design size.
    QRect window();
    // A point of the window (window coordinates), clicked as a user does.
    void click(QPoint inWindow);

    // What a user should see in a picture of the window, and how to say it when they do not.
    struct Look {
        std::function<bool(const QImage &)> holds;
        QString description;
    };
    // The window once it stopped changing and shows `look` (or the last frame when it never
    // does), saved to the output folder as `name`.png. It fails unless it shows `look` and at
    // least `minColours` colours (a blank or half-drawn window has a handful).
    QImage screenshot(const QString &name, const Look &look = {}, int minColours = 12);

    // Throws StepFailure with `message` unless `condition` holds within `limit`.
    void expect(const std::function<bool()> &condition, const QString &message,
                std::chrono::milliseconds limit = std::chrono::seconds{15});
    // The router's line for `screen`, printed by the current run after `since`.
    void expectScreen(const QString &screen, qsizetype since,
                      std::chrono::milliseconds limit = std::chrono::seconds{20});

    // Writes the consoles, the peers' log and the fake coach's records into the output folder.
    void keepRecords();
    // Ends whatever this run started that still lives: the program and everything below this
    // process but the X server.
    void cleanUp();
    // The processes below this one but the X server.
    QList<pid_t> leftovers() const;

private:
    QDir m_output;
    XSession m_x;
    E2eHome m_home;
    E2ePeers m_peers;
    std::unique_ptr<AppRun> m_app;
    std::vector<std::unique_ptr<AppRun>> m_finished;
    int m_runs = 0;
};

} // namespace kestrevan::test
