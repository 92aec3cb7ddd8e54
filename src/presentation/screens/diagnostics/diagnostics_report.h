#pragma once

#include "core/network/host_resolver.h"
#include "data/models/match_end_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;

// What the coached-session controller knows of this run, as the report reads it.
struct DiagnosticsSessionFacts {
    QString steamId;
    bool hasToken = false;
    bool backendReady = false;
    bool playerConfigured = false;
    std::optional<QString> currentMatchId;
    QList<MatchEndModel> recentMatches; // newest first
    int sessionMatchCount = 0;
    bool hasSessionAnalytics = false;
};

// The game-state integration as the store holds it.
struct DiagnosticsGsiFacts {
    bool configured = false;
    std::optional<QString> installPath;
    std::optional<QString> configPath;
    std::optional<QString> setupDate;
};

// What the disk showed: read on a worker.
struct DiagnosticsDiskFacts {
    std::optional<bool> dotaDirectoryExists; // none: no install path stored
    std::optional<bool> configFileExists;    // none: no config path stored
    std::optional<int> configLines;
    std::optional<QString> configReadError;
    std::optional<QString> executable; // its path, when found
    std::optional<QString> coachFolderError;
    qint64 executableBytes = 0;
    bool internalFolderExists = false;
    int internalFileCount = 0;
};

// Everything one report is written from.
struct DiagnosticsReportFacts {
    QString osVersion;
    DiagnosticsSessionFacts session;
    DiagnosticsGsiFacts gsi;
    DiagnosticsDiskFacts disk;
    QString coachFolder; // the application-support folder + "/kestrevan_backend"
    int webhookPort = 0;
    HostLookup lookup;
    std::function<std::optional<QString>(qint64 heroId)> heroName{};
};

// The plain-text diagnostics report: what the application sees on this machine, line by line.
QString composeDiagnosticsReport(const DiagnosticsReportFacts &facts);

// The disk checks of one report: the game folders, the config file, the coach's executable and
// its "_internal" folder. Blocking: run it on a worker.
DiagnosticsDiskFacts checkDiagnosticsDisk(const DiagnosticsGsiFacts &gsi, const QString &coachFolder);

// Where the report's facts come from. Absent sources read as empty.
struct DiagnosticsSources {
    std::function<DiagnosticsSessionFacts()> session{};
    std::function<DiagnosticsGsiFacts()> gsi{};
    std::function<QString()> applicationSupport{};
    std::function<int()> webhookPort{};
    QString osVersion;
    QString apiHost;
    std::shared_ptr<HostResolver> resolver{};
    std::function<std::optional<QString>(qint64 heroId)> heroName{};
    Clock *clock = nullptr;
};

// Collects reports: the disk checks on a worker and the name lookup, bounded to 5 s on the
// project clock, side by side; then the report is written from the controller's facts as they
// are at that moment. Every collection ends, and none ends once the collector is gone.
class DiagnosticsCollector final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kLookupLimit{5};
    static inline const QString kTimeout = QStringLiteral("timeout");

    explicit DiagnosticsCollector(DiagnosticsSources sources, QObject *parent = nullptr);

    void collect(std::function<void(const QString &report)> done);

private:
    DiagnosticsSources m_sources;
};

} // namespace kestrevan
