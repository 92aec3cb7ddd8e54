#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace kestrevan {

namespace platform {
class UrlLauncher;
}

class ProcessRunner;

struct GameLaunchResult {
    QString error; // empty on success

    bool ok() const { return error.isEmpty(); }
};

// Starts Dota 2 through Steam and brings its window to the front.
class GameLauncher {
public:
    using Done = std::function<void(const GameLaunchResult &)>;
    // Finds a program on the PATH; empty when it is not there.
    using ExecutableFinder = std::function<QString(const QString &name)>;

    static constexpr const char *kSteamRunUrl = "steam://rungameid/570"; // 570: Dota 2's app id
    static constexpr const char *kGameWindowTitle = "Dota 2";
    static constexpr std::chrono::seconds kActivateTimeout{5};

    // `urls` is the desktop's URL launcher (not owned; null: none); `findExecutable` looks on the
    // PATH by default; `runner` runs wmctrl (empty: a process runner of its own).
    explicit GameLauncher(platform::UrlLauncher *urls = nullptr, ExecutableFinder findExecutable = {},
                          std::shared_ptr<ProcessRunner> runner = {});

    // Hands the Steam URL to the URL launcher. Whether Steam runs is not checked; a launcher that
    // is missing or cannot open the URL is an error. `done` runs once from the event loop unless
    // `context` is destroyed first.
    void launch(QObject *context, Done done) const;

    // Brings the game's window to the front (the name is the one the session controller calls on
    // every platform). Here: `wmctrl -a "Dota 2"` when wmctrl is installed, under a time limit;
    // otherwise nothing. A failure to run the tool is an error; its exit code and output are not
    // looked at.
    void activateMacOS(QObject *context, Done done) const;

private:
    platform::UrlLauncher *m_urls;
    ExecutableFinder m_findExecutable;
    std::shared_ptr<ProcessRunner> m_runner;
};

} // namespace kestrevan
