// The profile's trend chart card: the score over the last 20 of 25 games with two analyses still
// pending (white rings), and GPM over the last 50 games.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart.h"

#include <QCoreApplication>

#include <memory>

namespace kestrevan::gallery {
namespace {

// Answers every analysis at once (on the next turn), pending for the ids it is given.
class TrendGalleryAnalyses final : public PGADetailRepository {
public:
    explicit TrendGalleryAnalyses(QStringList pending) : m_pending(std::move(pending)) {}

    // The answer is posted to the event loop of `context`, so `done` runs after this call has
    // returned, and Qt drops it if `context` is destroyed first. An id outside `m_pending` gets a
    // null status.
    void fetchMatchAnalysis(const QString &matchId, const QString &, QObject *context, Done done) override
    {
        PGADetailsModel record;
        record.status = m_pending.contains(matchId) ? QStringLiteral("pending") : QString();
        QMetaObject::invokeMethod(
            context, [done = std::move(done), record] { done(PGADetailResult::success(record)); },
            Qt::QueuedConnection);
    }

private:
    QStringList m_pending;
};

// `count` matches, oldest first, with a run of coached games in the middle.
QList<TrendRow> trendGalleryRows(int count)
{
    QList<TrendRow> rows;
    for (int i = 0; i < count; ++i) {
        // Blocks of four alternate, and the last four rows are coached as well: with 25 rows that
        // gives indexes 4–7, 12–15 and 20–24.
        const bool coached = (i / 4) % 2 == 1 || i > count - 5;
        // The remainders scatter the values without randomness, so each run draws the same curve.
        // Row 4 is coached: 148 % 55 = 38 gives a score of 3.2 + 3.8 + 1.1 = 8.1, and 212 % 170 =
        // 42 gives a GPM of 482.
        rows.append({{"game", i + 1},
                     {"match_id", QString::number(7900000000LL + i)},
                     {"kestrevan_score", 3.2 + (i * 37 % 55) / 10.0 + (coached ? 1.1 : 0.0)},
                     {"gpm", 380 + (i * 53 % 170) + (coached ? 60 : 0)},
                     {"xpm", 460 + (i * 61 % 190)},
                     {"start_time", 1772723220 + 86400 * i},
                     {"isKestrevna", coached},
                     {"result", i % 3 == 0 ? "lost" : "won"}});
    }
    return rows;
}

class TrendChartPage final : public PageSurface {
public:
    TrendChartPage(int rowCount, const QString &metric, const QString &range)
    {
        const QList<TrendRow> rows = trendGalleryRows(rowCount);
        const QStringList ids = trendMatchIds(rows);
        // Counted from the end, so both fall among the latest 20 games: with 25 ids they are
        // indexes 22 and 17. `value` returns an empty string when the index is out of range.
        QStringList pending{ids.value(ids.size() - 3), ids.value(ids.size() - 8)};
        auto repository = std::make_shared<TrendGalleryAnalyses>(pending);
        m_pga = std::make_unique<PGADetailProvider>(
            PGADetailProvider::Dependencies{.makeRepository = [repository](const QString &) { return repository; }});
        m_pga->updateAuth(QStringLiteral("gallery"), QStringLiteral("76561198000000007"));
        // Every status in before the picture: the provider asks one match at a time.
        m_pga->preloadTrendStatuses(ids);
        // Each answer needs an event-loop turn of its own, so the number of passes grows with the
        // ids: 25 ids get 100.
        for (int pass = 0; pass < 4 * ids.size(); ++pass)
            QCoreApplication::processEvents();

        // The chart gets a bare pointer to the provider, which this page owns.
        m_chart = new TrendAnalysisChart(rows, TrendChartProviders{m_pga.get(), [](int) {}}, this);
        m_chart->selectMetric(metric);
        m_chart->chooseRange(range);
    }
    ~TrendChartPage() override
    {
        // The chart goes first, while the provider it points to is still alive. Left to the base
        // class, it would be deleted only after `m_pga` was gone. Deleting a child also detaches
        // it from its parent, so it isn't deleted twice.
        delete m_chart;
        m_pga->dispose();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int margin = 48;
        const int width = this->width() - 2 * margin;
        // The height follows from the width: a 1440 wide page gives the chart 1344.
        m_chart->setGeometry(margin, margin, width, m_chart->heightForWidth(width));
    }

private:
    std::unique_ptr<PGADetailProvider> m_pga;
    TrendAnalysisChart *m_chart;
};

const Registration kTrendChartScore({
    QStringLiteral("trend_analysis_chart"),
    QStringLiteral("The trend chart: the score over the last 20 of 25 games, two analyses pending"),
    kWindowSizes,
    [] { return std::make_unique<TrendChartPage>(25, QStringLiteral("Kestrevan Score"), QStringLiteral("Last 20 Games")); },
});

const Registration kTrendChartGpm({
    QStringLiteral("trend_analysis_chart_gpm_50"),
    QStringLiteral("The trend chart: GPM over the last 50 games"),
    kWindowSizes,
    [] { return std::make_unique<TrendChartPage>(50, QStringLiteral("GPM"), QStringLiteral("Last 50 Games")); },
});

} // namespace
} // namespace kestrevan::gallery
