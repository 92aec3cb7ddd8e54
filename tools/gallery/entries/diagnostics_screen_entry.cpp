// The diagnostics screen while it collects, and with a full report.
#include "../gallery_registry.h"

#include "presentation/screens/diagnostics/diagnostics_screen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace kestrevan::gallery {
namespace {

// Answers with one address on the next turn, or never.
class FixtureResolver final : public HostResolver {
public:
    explicit FixtureResolver(bool answers) : m_answers(answers) {}

    // The zero timer calls `done` after `lookup` has returned, and drops the call if `context` is
    // destroyed first. Without answers `done` is never called, which is what holds the page in its
    // collecting state.
    void lookup(const QString &, QObject *context, Done done) override
    {
        if (m_answers)
            QTimer::singleShot(0, context, [done] { done(HostLookup{1, std::nullopt}); });
    }

private:
    bool m_answers;
};

MatchEndModel galleryMatch(const QString &id, qint64 hero, const QString &result, const QString &date)
{
    MatchEndModel match;
    match.matchId = id;
    match.heroId = hero;
    match.result = result;
    match.date = date;
    return match;
}

// A coach bundle without its "_internal" folder, in a folder of its own.
struct DiagnosticsFixtureFolder {
    DiagnosticsFixtureFolder()
    {
        const QString bundle = folder.path() + QStringLiteral("/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach");
        // QFile does not create missing folders, so the path has to exist before the executable is
        // opened.
        QDir().mkpath(bundle);
        // The file is stretched to 48 * 1024 * 1024 + 321 = 50331969 bytes without writing any
        // content. If it cannot be opened, the fixture goes on without it.
        QFile executable(bundle + QStringLiteral("/Kestrevan Coach"));
        // Sparse: the size is what the report reads.
        if (executable.open(QIODevice::WriteOnly))
            executable.resize(48 * 1024 * 1024 + 321);
    }
    // The folder is removed from disk when this object goes, so it has to live as long as a page
    // that may still read it.
    QTemporaryDir folder;
};

class DiagnosticsScreenPage final : public DiagnosticsScreen {
public:
    DiagnosticsScreenPage(DiagnosticsScreenServices services, std::shared_ptr<DiagnosticsFixtureFolder> folder)
        : DiagnosticsScreen(std::move(services)), m_folder(std::move(folder))
    {
    }

private:
    // Held for its lifetime alone: the page's share keeps the files on disk after
    // `diagnosticsPage` has returned.
    std::shared_ptr<DiagnosticsFixtureFolder> m_folder;
};

std::unique_ptr<QWidget> diagnosticsPage(bool finished)
{
    auto folder = std::make_shared<DiagnosticsFixtureFolder>();
    DiagnosticsScreenServices services;
    DiagnosticsSources &from = services.sources;
    from.session = [] {
        DiagnosticsSessionFacts facts;
        facts.steamId = QStringLiteral("76561198000000001");
        facts.hasToken = true;
        facts.backendReady = true;
        facts.playerConfigured = true;
        facts.recentMatches = {galleryMatch(QStringLiteral("8113207710"), 1, QStringLiteral("Win"),
                                            QStringLiteral("2026-12-18 09:41")),
                               galleryMatch(QStringLiteral("8113150042"), 74, QStringLiteral("Loss"),
                                            QStringLiteral("2026-12-18 08:52"))};
        facts.sessionMatchCount = 2;
        return facts;
    };
    from.gsi = [] {
        DiagnosticsGsiFacts facts;
        facts.configured = false;
        return facts;
    };
    // The lambda takes a share of the folder too, so the path it returns stays valid wherever the
    // sources are copied.
    from.applicationSupport = [folder] { return folder->folder.path(); };
    from.webhookPort = [] { return 18100; };
    from.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    from.apiHost = QStringLiteral("api.kestrevan.example");
    // The flag decides between the two pictures here: a resolver that answers lets the report
    // finish, one that stays silent does not.
    from.resolver = std::make_shared<FixtureResolver>(finished);
    // Hero 1 has a name and hero 74, from the second match above, has none, so the report meets
    // both cases.
    from.heroName = [](qint64 id) -> std::optional<QString> {
        if (id == 1)
            return QStringLiteral("Anti-Mage");
        return std::nullopt;
    };
    auto page = std::make_unique<DiagnosticsScreenPage>(services, folder);
    page->show();
    // The disk checks run on a worker: wait for the report, within a bound.
    const QDeadlineTimer deadline(5000);
    // Events must be processed while waiting, since the resolver's timer fires on this thread. The
    // sleep of 5 ms keeps the loop from spinning. After 5000 ms the page is returned as it stands,
    // and with `finished` false the loop is skipped.
    while (finished && page->isCollecting() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return page;
}

const Registration kCollecting({
    QStringLiteral("diagnostics_screen_collecting"),
    QStringLiteral("The diagnostics screen while it collects"),
    kWindowSizes,
    [] { return diagnosticsPage(false); },
});

const Registration kReport({
    QStringLiteral("diagnostics_screen_report"),
    QStringLiteral("The diagnostics screen with a full report"),
    kWindowSizes,
    [] { return diagnosticsPage(true); },
});

} // namespace
} // namespace kestrevan::gallery
