#pragma once

#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/ai_phase_analysis.h"
#include "data/models/pga_detailed/key_item.h"

#include <QList>
#include <QString>

namespace kestrevan {

struct BenchmarkStat;
struct PGADetailsModel;
struct SessionScreen;

// One benchmarked stat of the session block, as the Debrief shows it.
struct PgaV3SessionRow {
    QString key;
    QString displayName; // the metadata's "display_name", else the key
    double raw = 0;
    double benchmark = 0;
    PgaV3Tone tone = PgaV3Tone::flat;

    friend bool operator==(const PgaV3SessionRow &, const PgaV3SessionRow &) = default;
};

// One key-item purchase.
struct PgaV3KeyItem {
    QString name;
    int time = 0; // seconds of match time
    qint64 id = 0;
    int count = 1;

    friend bool operator==(const PgaV3KeyItem &, const PgaV3KeyItem &) = default;
};

// The AI's take on one game phase with the texts the Debrief labels it with.
struct PgaV3PhaseTake {
    QString key;       // "0_10_min", "10_30_min" or "30_plus_min"
    QString rangeText; // "0 — 10 min"
    QString label;     // "Laning"
    AiPhase phase;
};

struct PgaV3DebriefData {
    QList<PgaV3SessionRow> sessionRows;
    QList<PgaV3KeyItem> keyItems;
    QList<PgaV3PhaseTake> phaseTakes;
};

// Turns an analysis into the flat rows the Debrief renders. Pure functions, no state.
class PgaV3DataAdapter {
public:
    PgaV3DataAdapter() = delete;

    static PgaV3DebriefData forDetails(const PGADetailsModel &details);
    // The eleven stats in their fixed display order.
    static QList<PgaV3SessionRow> sessionRows(const SessionScreen &session);
    // In time order; purchases at the same second keep their document order.
    static QList<PgaV3KeyItem> keyItems(const QList<std::pair<QString, KeyItem>> &items);
    // One take per phase present, laning first.
    static QList<PgaV3PhaseTake> phaseAi(const AiPhaseAnalysisModel &analysis);
    // The stat under one of the eleven keys; nullptr for any other key.
    static const BenchmarkStat *statForKey(const SessionScreen &session, QStringView key);
    // The eleven keys in display order.
    static const QStringList &sessionKeys();
};

} // namespace kestrevan
