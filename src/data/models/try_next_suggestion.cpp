/*
 * Chooses heroes to suggest from a similar-heroes file and builds the short texts shown with them.
 * The role-based selector reduces its hero rows to a list of anchors and a table of games, then
 * hands both to the general selector. That one walks the anchors in order and takes, for each, the
 * first candidate that passes its filters. The footnote and rank texts are built separately, and
 * nothing is kept between calls.
 */
#include "data/models/try_next_suggestion.h"

#include "core/utils/date_formatter.h"

#include <QDate>
#include <QLocale>
#include <QSet>

#include <cmath>

namespace kestrevan {

QString TryNextSuggestion::toString() const
{
    return QStringLiteral("TryNextSuggestion(%1 plays like %2, #%3/%4)")
        .arg(heroId)
        .arg(sourceHeroId)
        .arg(metaRank ? QString::number(*metaRank) : QStringLiteral("null"))
        .arg(metaOf);
}

size_t qHash(const TryNextSuggestion &s, size_t seed)
{
    return qHashMulti(seed, s.heroId, s.sourceHeroId, s.reason, s.metaRank.value_or(-1), s.metaRank.has_value(),
                      s.metaOf);
}

QList<TryNextSuggestion> selectTryNextForRole(const QList<RoleHeroStatsModel> &heroes, const SimilarHeroesFile &file)
{
    QHash<qint64, qint64> games;
    // Adds up every row, not just the anchors, so a candidate further down the list is still
    // judged by its games.
    for (const RoleHeroStatsModel &hero : heroes)
        games[hero.heroId] += hero.gamesPlayed;
    QList<qint64> anchors;
    for (qsizetype i = 0; i < heroes.size() && i < try_next::kMaxAnchors; ++i)
        anchors.append(heroes.at(i).heroId);
    return selectTryNext(anchors, games, file);
}

QList<TryNextSuggestion> selectTryNext(const QList<qint64> &anchorHeroIds, const QHash<qint64, qint64> &gamesByHero,
                                       const SimilarHeroesFile &file)
{
    const QList<qint64> anchors = anchorHeroIds.mid(0, try_next::kMaxAnchors);
    // Holds all anchors before the walk starts, so the first anchor cannot suggest the second or
    // third.
    const QSet<qint64> excluded(anchors.begin(), anchors.end());
    QSet<qint64> chosen;
    QList<TryNextSuggestion> result;

    for (const qint64 anchorId : anchors) {
        // With three anchors and two places, the third anchor counts only when an earlier one gave
        // nothing.
        if (result.size() >= try_next::kMaxSuggestions)
            break;
        const auto found = file.anchors.constFind(anchorId);
        if (found == file.anchors.constEnd())
            continue;
        const SimilarAnchor &anchor = *found;
        // Without a score there is no baseline to measure a gain from; the dereference below
        // relies on this check and on the candidate's.
        if (anchor.meta.insufficientData || !anchor.meta.score)
            continue;

        for (const SimilarCandidate &candidate : anchor.similar) {
            if (candidate.meta.insufficientData || !candidate.meta.score)
                continue;
            // A gain that is not a number passes: only a real shortfall rules a candidate out.
            const double gain = *candidate.meta.score - *anchor.meta.score;
            // An anchor at 0.50 rules out a candidate at 0.51 and keeps one at 0.53.
            if (gain < try_next::kMinMetaGain)
                continue;
            if (candidate.heroId == anchor.heroId || excluded.contains(candidate.heroId) ||
                chosen.contains(candidate.heroId))
                continue;
            // A hero missing from the table counts as 0 games; 2 games still pass, 3 do not.
            if (gamesByHero.value(candidate.heroId, 0) > try_next::kMaxGamesPlayed)
                continue;
            // The first reason is read below, so the list must not be empty.
            if (candidate.reasons.isEmpty())
                continue;

            TryNextSuggestion suggestion;
            suggestion.heroId = candidate.heroId;
            suggestion.heroName = candidate.heroDisplay;
            suggestion.sourceHeroId = anchor.heroId;
            suggestion.sourceHeroName = anchor.heroDisplay;
            suggestion.reason = candidate.reasons.first();
            suggestion.metaRank = candidate.meta.rank;
            suggestion.metaOf = candidate.meta.of;
            chosen.insert(candidate.heroId);
            result.append(suggestion);
            // The file's order decides, not the largest gain: the first candidate to pass ends
            // this anchor's search.
            break;
        }
    }
    return result;
}

namespace {

// Tries a plain ISO date, then a date-time of which only the date is kept. None when neither can
// be read, and the footnote then leaves out its "through" part.
std::optional<QDate> readDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (date.isValid())
        return date;
    if (const auto dateTime = parseIsoDateTime(trimmed))
        return dateTime->date();
    return std::nullopt;
}

} // namespace

std::optional<QString> tryNextFootnote(const SharedDataVersion &dataVersion)
{
    if (!dataVersion.corpus)
        return std::nullopt;
    const SharedDataCorpus &corpus = *dataVersion.corpus;

    std::optional<QString> date;
    if (corpus.through) {
        // The locale is fixed, so the month name stays English whatever the system language.
        if (const auto read = readDate(*corpus.through))
            date = QLocale(QLocale::English, QLocale::UnitedStates).toString(*read, QStringLiteral("d MMM yyyy"));
    }

    // A missing bracket counts as 0. Shares of 0.30 and 0.55 reach the limit and give "mostly
    // Divine+"; 0.30 and 0.54 give "high-MMR".
    const double share = corpus.bracketShares.value(QStringLiteral("divine"), 0.0) +
                         corpus.bracketShares.value(QStringLiteral("immortal"), 0.0);
    const QString label = share >= try_next::kDivinePlusShare ? QStringLiteral("mostly Divine+")
                                                              : QStringLiteral("high-MMR");
    QString text = QStringLiteral("From ") + label + QStringLiteral(" games");
    if (date)
        text += QStringLiteral(" through ") + *date;
    return text;
}

QString tryNextRankText(qint64 rank, const QString &roleKey)
{
    QString role = roleKey;
    role.replace(QLatin1Char('_'), QLatin1Char(' '));
    return QStringLiteral("#") + QString::number(rank) + QLatin1Char(' ') + role;
}

} // namespace kestrevan
