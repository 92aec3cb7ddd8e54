/*
 * Gathers facts about this machine and turns them into one plain-text report. Collecting starts
 * two independent halves, the disk checks on a worker and a host lookup with a time limit, which
 * share one run record. Whichever half ends last reads the session and port sources, composes the
 * text and hands it to the caller. Composing only formats the facts it is given, section by
 * section in a fixed order, so it needs neither disk nor network.
 */
#include "presentation/screens/diagnostics/diagnostics_report.h"

#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/utils/clock.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent>

#include <memory>

namespace kestrevan {

namespace {

const QString kDiagnosticsYes = QStringLiteral("✅ Yes");
const QString kDiagnosticsNo = QStringLiteral("❌ No");
const QString kDiagnosticsPresent = QStringLiteral("✅ Present");
const QString kDiagnosticsMissing = QStringLiteral("❌ Missing");
constexpr int kDiagnosticsRuleLength = 35;
constexpr int kDiagnosticsMatchesShown = 3;

QString diagnosticsYesNo(bool value)
{
    return value ? kDiagnosticsYes : kDiagnosticsNo;
}

QString diagnosticsPresence(bool value)
{
    return value ? kDiagnosticsPresent : kDiagnosticsMissing;
}

// Unconfigured integration ends the section after its status line. Otherwise an optional fact that
// is absent leaves its line out, while one that is present and false prints a No, so the reader
// can tell "not checked" from "checked and missing".
void appendGsiLines(QStringList &lines, const DiagnosticsReportFacts &facts)
{
    const DiagnosticsGsiFacts &gsi = facts.gsi;
    const DiagnosticsDiskFacts &disk = facts.disk;
    lines << QString() << QStringLiteral("📍 GSI CONFIGURATION:")
          << QStringLiteral("GSI Configured: ") + diagnosticsYesNo(gsi.configured);
    if (!gsi.configured) {
        lines << QStringLiteral("Status: Setup required") << QString();
        return;
    }
    const QString notSet = QStringLiteral("Not set");
    lines << QStringLiteral("Dota 2 Path: ") + gsi.installPath.value_or(notSet)
          << QStringLiteral("Config File: ") + gsi.configPath.value_or(notSet);
    if (gsi.setupDate)
        lines << QStringLiteral("Setup Date: ") + *gsi.setupDate;
    if (disk.dotaDirectoryExists)
        lines << QStringLiteral("Dota Directory Exists: ") + diagnosticsYesNo(*disk.dotaDirectoryExists);
    if (disk.configFileExists)
        lines << QStringLiteral("Config File Exists: ") + diagnosticsYesNo(*disk.configFileExists);
    // At most one of these two is set by the disk check: a line count when the file opened, or the
    // error when it did not.
    if (disk.configLines)
        lines << QStringLiteral("Config Lines: ") + QString::number(*disk.configLines);
    else if (disk.configReadError)
        lines << QStringLiteral("Config Read Error: ") + *disk.configReadError;
    lines << QString();
}

// The size and the folder lines depend on the executable having been found, because the disk check
// measures both from its path. A folder error is appended to the same line as the missing
// executable, to explain it.
void appendBinaryLines(QStringList &lines, const DiagnosticsReportFacts &facts)
{
    const DiagnosticsDiskFacts &disk = facts.disk;
    QString executable = QStringLiteral("Executable: ") + diagnosticsPresence(disk.executable.has_value());
    if (disk.coachFolderError)
        executable += QStringLiteral(" (") + *disk.coachFolderError + QLatin1Char(')');
    lines << QStringLiteral("📁 BINARY:") << QStringLiteral("Location: ") + facts.coachFolder << executable;
    if (disk.executable) {
        // Bytes are divided as a double to keep the fraction: 5767168 bytes print as 5.50 MB.
        lines << QStringLiteral("Size: ") + QString::number(double(disk.executableBytes) / 1024 / 1024, 'f', 2) +
                     QStringLiteral(" MB")
              << QStringLiteral("_internal folder: ") + diagnosticsPresence(disk.internalFolderExists);
        if (disk.internalFolderExists)
            lines << QStringLiteral("_internal files: ") + QString::number(disk.internalFileCount);
    }
    lines << QString();
}

// Writes nothing at all, not even the heading, when there are no matches.
void appendMatchLines(QStringList &lines, const DiagnosticsReportFacts &facts)
{
    const QList<MatchEndModel> &matches = facts.session.recentMatches;
    if (matches.isEmpty())
        return;
    lines << QStringLiteral("📊 RECENT MATCHES:");
    // The list is newest first, so five matches give the newest three and two give both.
    const int shown = std::min(int(matches.size()), kDiagnosticsMatchesShown);
    for (int i = 0; i < shown; ++i) {
        const MatchEndModel &match = matches.at(i);
        // The name source may be empty, or may not know the hero; in both cases the numeric id is
        // printed instead.
        const std::optional<QString> hero = facts.heroName ? facts.heroName(match.heroId) : std::nullopt;
        lines << QStringLiteral("  %1. Match %2").arg(i + 1).arg(match.matchId)
              << QStringLiteral("     Hero: ") + hero.value_or(QString::number(match.heroId))
              << QStringLiteral("     Result: ") + match.result << QStringLiteral("     Date: ") + match.date;
    }
    lines << QString();
}

// The checks after the first pair are independent, so several blocks can follow one another. The
// heading is written even when none applies.
void appendTroubleshootingLines(QStringList &lines, const DiagnosticsReportFacts &facts)
{
    const DiagnosticsSessionFacts &session = facts.session;
    lines << QStringLiteral("💡 TROUBLESHOOTING:");
    // The texts hold characters outside ASCII and are decoded as UTF-8. The empty line after each
    // block keeps the blocks apart.
    const auto block = [&lines](std::initializer_list<const char *> texts) {
        for (const char *text : texts)
            lines << QString::fromUtf8(text);
        lines << QString();
    };
    if (!facts.disk.executable) {
        block({"❌ Binary not extracted yet:",
               "   Issue: Kestrevan Coach executable not found in app support directory", "   Solution:",
               "   1. Restart the app — extraction runs on first launch", "   2. If the issue persists, reinstall the app"});
    } else if (!facts.disk.internalFolderExists) {
        // Reported only when the executable exists: the folder is looked for beside it, so without
        // an executable its absence says nothing new.
        block({"❌ _internal folder missing:", "   Issue: Backend dependencies not found", "   Solution:",
               "   1. Restart the app to trigger re-extraction", "   2. If the issue persists, reinstall the app"});
    }
    if (!session.backendReady)
        block({"❌ Backend not ready:", "   1. Close Dota 2", "   2. Restart Kestrevan", "   3. Click \"Launch Game\""});
    if (!session.playerConfigured)
        block({"❌ Player not configured:", "   1. Make sure you're signed in", "   2. Try launching game again"});
    if (session.recentMatches.isEmpty()) {
        block({"ℹ️ No matches recorded yet:", "   1. Launch game from Kestrevan", "   2. Play a full match",
               "   3. Return to Kestrevan after match ends"});
    }
}

// The number of files at any depth under `folder`.
int diagnosticsFileCount(const QString &folder)
{
    int count = 0;
    // Hidden and system entries are counted too. Subdirectories are entered but symbolic links to
    // folders are not followed, so a link loop cannot keep the count running.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        ++count;
    }
    return count;
}

} // namespace

// Builds a flat list in which an empty string stands for a blank line, then ends every entry with
// a line break. The section helpers append to the same list, so the order of the calls is the
// order of the report.
QString composeDiagnosticsReport(const DiagnosticsReportFacts &facts)
{
    const DiagnosticsSessionFacts &session = facts.session;
    const QString rule(kDiagnosticsRuleLength, QChar(0x2550));
    QStringList lines;
    lines << rule << QStringLiteral("KESTREVAN DIAGNOSTICS") << rule << QString();

    lines << QStringLiteral("📱 SYSTEM INFO:") << QStringLiteral("Platform: linux")
          << QStringLiteral("OS Version: ") + facts.osVersion << QStringLiteral("Steam ID: ") + session.steamId
          << QStringLiteral("Auth Token: ") + diagnosticsPresence(session.hasToken) << QString();

    appendGsiLines(lines, facts);

    lines << QStringLiteral("🔧 BACKEND STATUS:") << QStringLiteral("Backend Ready: ") + diagnosticsYesNo(session.backendReady)
          << QStringLiteral("Player Configured: ") + diagnosticsYesNo(session.playerConfigured)
          << QStringLiteral("Current Match ID: ") + session.currentMatchId.value_or(QStringLiteral("None")) << QString();

    appendBinaryLines(lines, facts);

    lines << QStringLiteral("🎮 SESSION INFO:")
          << QStringLiteral("Match History Count: ") + QString::number(session.recentMatches.size())
          << QStringLiteral("Has Session Analytics: ") + diagnosticsYesNo(session.hasSessionAnalytics)
          << QStringLiteral("Session Matches: ") + QString::number(session.sessionMatchCount) << QString();

    const QString port = QString::number(facts.webhookPort);
    lines << QStringLiteral("🌐 WEBHOOK SERVER:") << QStringLiteral("Port: ") + port
          << QStringLiteral("Expected URL: http://localhost:") + port << QString();

    QString reachable = QStringLiteral("API Reachable: ");
    // A lookup error wins over the address count. Without an error, zero addresses still read as
    // not reachable.
    if (facts.lookup.error)
        reachable += kDiagnosticsNo + QStringLiteral(" (") + *facts.lookup.error + QLatin1Char(')');
    else
        reachable += diagnosticsYesNo(facts.lookup.addressCount > 0);
    lines << QStringLiteral("🌍 NETWORK:") << reachable << QString();

    appendMatchLines(lines, facts);
    appendTroubleshootingLines(lines, facts);

    QString report;
    for (const QString &line : std::as_const(lines))
        report += line + QLatin1Char('\n');
    return report;
}

// Uses only its arguments and local objects, which lets it run on a worker thread. Each check
// depends on the one before: the config file is opened only if it exists, and the internal folder
// is looked for only once an executable is found.
DiagnosticsDiskFacts checkDiagnosticsDisk(const DiagnosticsGsiFacts &gsi, const QString &coachFolder)
{
    DiagnosticsDiskFacts disk;
    if (gsi.configured) {
        if (gsi.installPath)
            disk.dotaDirectoryExists = QFileInfo(*gsi.installPath).isDir();
        if (gsi.configPath) {
            disk.configFileExists = QFileInfo::exists(*gsi.configPath);
            if (*disk.configFileExists) {
                QFile config(*gsi.configPath);
                // Counts the pieces between line breaks, so a text of two lines that ends in a
                // line break gives 3, and an empty file gives 1.
                if (config.open(QIODevice::ReadOnly))
                    disk.configLines = int(QString::fromUtf8(config.readAll()).split(QLatin1Char('\n')).size());
                else
                    disk.configReadError = config.errorString();
            }
        }
    }

    // Looked at, never created: a missing folder means a missing executable.
    const QFileInfo folder(coachFolder);
    if (folder.exists()) {
        // On Linux a folder needs the execute permission to be entered, not only the read
        // permission to be listed. Checking first gives a reason in the report, where the iterator
        // would merely find no files.
        if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
            disk.coachFolderError = QStringLiteral("cannot read the folder");
        } else {
            QDirIterator files(coachFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                files.next();
                // The name is compared without regard to case, at any depth, and the first match
                // ends the search.
                if (files.fileName().toLower() == QLatin1String("kestrevan coach")) {
                    disk.executable = files.filePath();
                    break;
                }
            }
        }
    }
    if (disk.executable) {
        const QFileInfo executable(*disk.executable);
        disk.executableBytes = executable.size();
        // Taken relative to the executable, not to the coach folder, because the search may have
        // found it in a subfolder.
        const QString internal = executable.absolutePath() + QStringLiteral("/_internal");
        disk.internalFolderExists = QFileInfo(internal).isDir();
        if (disk.internalFolderExists)
            disk.internalFileCount = diagnosticsFileCount(internal);
    }
    return disk;
}

DiagnosticsCollector::DiagnosticsCollector(DiagnosticsSources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

// The sources are called on the caller's thread, and the worker gets copies, so it never touches
// the collector. The collector is the context of the disk result, the lookup and the timer.
void DiagnosticsCollector::collect(std::function<void(const QString &report)> done)
{
    struct Run {
        DiagnosticsReportFacts facts;
        bool diskDone = false;
        bool lookupDone = false;
        bool finished = false;
    };
    // Shared by the callbacks of both halves, so it lives until the last of them is released,
    // after this method has returned.
    auto run = std::make_shared<Run>();
    run->facts.osVersion = m_sources.osVersion;
    run->facts.heroName = m_sources.heroName;
    const DiagnosticsGsiFacts gsi = m_sources.gsi ? m_sources.gsi() : DiagnosticsGsiFacts{};
    run->facts.gsi = gsi;
    const QString support = m_sources.applicationSupport ? m_sources.applicationSupport() : QString();
    run->facts.coachFolder = support + QLatin1Char('/') + QLatin1String(coach_bundle::kRootName);

    // The controller's facts and the port are read when the report is written.
    auto finish = [this, run, done = std::move(done)] {
        // Runs after each half and passes only once both are done. The finished flag keeps the
        // report from being delivered twice.
        if (!run->diskDone || !run->lookupDone || run->finished)
            return;
        run->finished = true;
        run->facts.session = m_sources.session ? m_sources.session() : DiagnosticsSessionFacts{};
        run->facts.webhookPort = m_sources.webhookPort ? m_sources.webhookPort() : CoachPorts::webhook();
        done(composeDiagnosticsReport(run->facts));
    };

    const QString folder = run->facts.coachFolder;
    onFutureResult(QtConcurrent::run([gsi, folder] { return checkDiagnosticsDisk(gsi, folder); }), this,
                   [run, finish](const DiagnosticsDiskFacts &disk) {
                       run->facts.disk = disk;
                       run->diskDone = true;
                       finish();
                   });

    // Both the resolver and the time limit end here, and the first one wins. If the limit passes
    // at 5 s and an answer comes at 6 s, the answer is dropped and the report keeps the timeout.
    auto looked = [run, finish](const HostLookup &lookup) {
        if (run->lookupDone)
            return;
        run->facts.lookup = lookup;
        run->lookupDone = true;
        finish();
    };
    // With nothing to look up, this half ends at once with an error text, and no timer is started.
    // The report then waits for the disk checks alone.
    if (!m_sources.resolver || m_sources.apiHost.isEmpty()) {
        looked(HostLookup{0, QStringLiteral("no host to look up")});
        return;
    }
    m_sources.resolver->lookup(m_sources.apiHost, this, looked);
    Clock &clock = m_sources.clock ? *m_sources.clock : Clock::instance();
    // An injected clock, when there is one, drives the limit in place of the process clock.
    Timer::singleShot(clock, kLookupLimit, this, [looked] { looked(HostLookup{0, kTimeout}); });
}

} // namespace kestrevan
