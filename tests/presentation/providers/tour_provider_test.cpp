/*
 * Checks the welcome tour as a state machine: which calls move it, what it stores, which analytics
 * events it sends and how often it notifies. The fixture joins a TourProvider to a StorageService
 * over in-memory boxes, so a test can read the stored flags directly or make the box fail. A large
 * table covers single transitions, and separate tests cover sequences, failing reads and writes,
 * and a store that is unopened or null. The stops are numbered 0 to 30; 15 to 17 are the
 * session-end stops, which the mini tour shows by themselves. The store outlives a provider, so
 * flags left by one tour affect the next unless they are cleared.
 */
#include "core/services/storage_service.h"
#include "presentation/providers/tour_provider.h"

#include "console_capture.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Equality and streaming let EXPECT_EQ compare whole event lists and print a mismatch in readable
// form, for example tour_started@0/first_run.
struct Event {
    QString name;
    int stopIndex = -1;
    QString mode;
    friend bool operator==(const Event &, const Event &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Event &e)
    {
        return out << e.name.toStdString() << "@" << e.stopIndex << "/" << e.mode.toStdString();
    }
};

// The stored flags: completed, paused at session end, session-end stops seen.
struct Flags {
    bool completed = false;
    bool paused = false;
    bool seen = false;
    friend bool operator==(const Flags &, const Flags &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Flags &f)
    {
        return out << "completed=" << f.completed << " paused=" << f.paused << " seen=" << f.seen;
    }
};

// A provider over a real store whose boxes live in memory, with every analytics event kept. Public:
// the transition rows arrange their state through it.
class TourProviderTest : public ::testing::Test {
public:
    TourProviderTest()
    {
        StorageService::Options options;
        options.directory = dir.path();
        // The store owns the box; the map keeps a bare pointer to it, through which a test can
        // switch failures on later. That pointer is good only as long as the store keeps the box.
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            boxes[name] = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        tour = makeProvider();
    }

    // Every event carries exactly the stop, the mode and the number of stops.
    std::unique_ptr<TourProvider> makeProvider()
    {
        // The callback writes to the fixture's list, not to one owned by the provider, so events
        // from a replaced provider stay there until they are cleared.
        return std::make_unique<TourProvider>(storage.get(), [this](const QString &name, const QVariantMap &p) {
            EXPECT_EQ(p.value("total_stops"), QVariant(31)) << name.toStdString();
            EXPECT_EQ(p.size(), 3) << name.toStdString();
            events.append({name, p.value("stop_index").toInt(), p.value("tour_mode").toString()});
        });
    }

    // at() throws when the store has not opened this box, where operator[] would add a null
    // pointer to the map.
    InMemoryKeyValueBox &cacheBox() { return *boxes.at(StorageService::kCacheBox); }
    Flags flags() const
    {
        // Read from the store and not through the provider, which turns failed reads into false
        // and could hide what was really written.
        return {storage->isWelcomeTourCompleted(), storage->isWelcomeTourPausedAtSessionEnd(),
                storage->isWelcomeTourSessionEndSeen()};
    }
    // A full first-run tour at `stop`, reached by Next.
    void fullTourAt(int stop)
    {
        // Needs an idle tour whose completed flag is unset, or maybeStart refuses and the ASSERT
        // returns early. `stop` must be within 0 to 30: next at 30 ends the tour and leaves the
        // index at 30, so a larger target would keep the loop running forever.
        ASSERT_TRUE(tour->maybeStart());
        while (tour->stopIndex() < stop)
            tour->next();
    }
    // The mini tour at `stop` (15-17).
    void miniTourAt(int stop)
    {
        // Needs an idle tour too, since a running one ignores the call. The start is already at
        // 15, so a target of 15 takes no next and 17 takes two.
        tour->startSessionEndMiniTour();
        while (tour->stopIndex() < stop)
            tour->next();
    }

    RecordingErrorSink errors;
    TempDir dir;
    std::map<QString, InMemoryKeyValueBox *> boxes;
    std::unique_ptr<StorageService> storage;
    QList<Event> events;
    // Declared last, so it goes first on destruction: it holds a bare pointer to storage and its
    // callback appends to events.
    std::unique_ptr<TourProvider> tour;
};

} // namespace

TEST(TourModeTest, WireNamesMatchExactly)
{
    EXPECT_EQ(wireName(TourMode::firstRun), "first_run");
    EXPECT_EQ(wireName(TourMode::replay), "replay");
    EXPECT_EQ(wireName(TourMode::sessionEnd), "session_end");
    // Parsing takes the exact wire name alone: a capital letter, a trailing space, an empty text
    // and an absent value all give no mode.
    const std::pair<std::optional<QString>, std::optional<TourMode>> cases[] = {
        {"first_run", TourMode::firstRun}, {"replay", TourMode::replay}, {"session_end", TourMode::sessionEnd},
        {"Replay", std::nullopt},          {"replay ", std::nullopt},    {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[text, mode] : cases)
        EXPECT_EQ(tourModeFromWireName(text), mode) << text.value_or("<none>").toStdString();
}

// Each row reaches a state, clears what was recorded, then runs one call.
TEST_F(TourProviderTest, Transitions)
{
    // The expected values describe the provider after `act`. `stop` and `mode` keep their last
    // values when a tour ends, so a skip at 5 leaves an inactive tour at 5. `mini` needs a running
    // tour: after the mini tour is skipped it is false although the mode is still sessionEnd. An
    // empty `stored` means that all three flags are false.
    struct Row {
        const char *what;
        std::function<void(TourProviderTest &)> arrange;
        std::function<void(TourProvider &)> act;
        bool active;
        int stop;
        bool mini;
        TourMode mode;
        QList<Event> events;
        Flags stored;
        int notifications;
        const char *line; // a debug line the call writes; nullptr: none
    };
    using M = TourMode;
    const auto next = [](TourProvider &t) { t.next(); };
    const auto back = [](TourProvider &t) { t.back(); };
    // The stop is captured by value, because the returned function is stored in a row and runs
    // long after `at` has returned.
    const auto at = [](int stop) { return [stop](TourProviderTest &f) { f.fullTourAt(stop); }; };
    const auto miniAt = [](int stop) { return [stop](TourProviderTest &f) { f.miniTourAt(stop); }; };
    // Taking the action at 14 pauses the tour, leaving it inactive at 14 with the paused flag
    // stored. Resuming from there continues at 15.
    const auto paused = [](TourProviderTest &f) {
        f.fullTourAt(14);
        f.tour->notifyAnchorActionTaken(14);
    };
    // Rows come in pairs where a limit depends on the mode. Back stops at 0 in a full tour but at
    // 15 in the mini tour, while a full tour at 15 may return to 14. An anchor action counts only
    // for the current stop, and it advances at 6 but pauses at 14. Next at 30 completes the tour
    // instead of moving to 31, as there are 31 stops counted from 0.
    const QList<Row> rows{
        {"first start", [](TourProviderTest &) {}, [](TourProvider &t) { t.maybeStart(); }, true, 0, false, M::firstRun,
         {{"tour_started", 0, "first_run"}, {"tour_stop_viewed", 0, "first_run"}}, {}, 1,
         "[TOUR] should show tour: true (first launch)"},
        {"start while active", at(3), [](TourProvider &t) { t.maybeStart(); }, true, 3, false, M::firstRun, {}, {}, 0,
         "[TOUR] should show tour: no (already active)"},
        {"start after completion", [](TourProviderTest &f) { f.storage->setWelcomeTourCompleted(true); },
         [](TourProvider &t) { t.maybeStart(); }, false, 0, false, M::firstRun, {}, {true, false, false}, 0,
         "[TOUR] should show tour: false (already seen)"},
        {"next", at(4), next, true, 5, false, M::firstRun, {{"tour_stop_viewed", 5, "first_run"}}, {}, 1,
         "[TOUR] advanced to stop 5"},
        {"next at 30 completes", at(30), next, false, 30, false, M::firstRun, {{"tour_completed", 30, "first_run"}},
         {true, false, false}, 1, "[TOUR] completed at stop 30"},
        {"back", at(1), back, true, 0, false, M::firstRun, {{"tour_stop_viewed", 0, "first_run"}}, {}, 1,
         "[TOUR] went back to stop 0"},
        {"back at 0 refuses", at(0), back, true, 0, false, M::firstRun, {}, {}, 0, nullptr},
        {"mini-tour back at 15 refuses", miniAt(15), back, true, 15, true, M::sessionEnd, {}, {}, 0, nullptr},
        {"mini-tour back at 16", miniAt(16), back, true, 15, true, M::sessionEnd,
         {{"tour_stop_viewed", 15, "session_end"}}, {}, 1, "[TOUR] went back to stop 15"},
        {"full-tour back at 15", at(15), back, true, 14, false, M::firstRun, {{"tour_stop_viewed", 14, "first_run"}},
         {}, 1, nullptr},
        {"next while idle", [](TourProviderTest &) {}, next, false, 0, false, M::firstRun, {}, {}, 0, nullptr},
        {"anchor action at 6 advances", at(6), [](TourProvider &t) { t.notifyAnchorActionTaken(6); }, true, 7, false,
         M::firstRun, {{"tour_stop_viewed", 7, "first_run"}}, {}, 1, "[TOUR] anchor-action taken at stop 6"},
        {"anchor action at 14 pauses", at(14), [](TourProvider &t) { t.notifyAnchorActionTaken(14); }, false, 14, false,
         M::firstRun, {{"tour_paused", 14, "first_run"}}, {false, true, false}, 1,
         "[TOUR] paused at stop 14 until session end"},
        {"anchor action of another stop", at(18), [](TourProvider &t) { t.notifyAnchorActionTaken(19); }, true, 18,
         false, M::firstRun, {}, {}, 0, nullptr},
        {"continue tour jumps to game analysis", at(14), [](TourProvider &t) { t.jumpToGameAnalysis(); }, true, 18,
         false, M::firstRun, {{"tour_stop_viewed", 18, "first_run"}}, {}, 1,
         "[TOUR] jumped to Game Analysis at stop 18"},
        {"skip of the full tour", at(5), [](TourProvider &t) { t.skip(); }, false, 5, false, M::firstRun,
         {{"tour_skipped", 5, "first_run"}}, {true, false, false}, 1, "[TOUR] skipped at stop 5"},
        {"skip of the mini tour sets only session-end-seen", miniAt(16), [](TourProvider &t) { t.skip(); }, false, 16,
         false, M::sessionEnd, {{"tour_skipped", 16, "session_end"}}, {false, false, true}, 1, nullptr},
        {"skip clears the pause", [](TourProviderTest &f) {
             // Stored directly, because starting a tour leaves an existing pause alone. The skip
             // therefore finds it set and must clear it as well as set the completed flag.
             f.storage->setWelcomeTourPausedAtSessionEnd(true);
             f.fullTourAt(2);
         },
         [](TourProvider &t) { t.skip(); }, false, 2, false, M::firstRun, {{"tour_skipped", 2, "first_run"}},
         {true, false, false}, 1, nullptr},
        {"mini tour starts at 15", [](TourProviderTest &) {}, [](TourProvider &t) { t.startSessionEndMiniTour(); },
         true, 15, true, M::sessionEnd,
         {{"tour_session_end_started", 15, "session_end"}, {"tour_stop_viewed", 15, "session_end"}}, {}, 1,
         "[TOUR] mini-tour started at stop 15"},
        {"mini tour while active", at(3), [](TourProvider &t) { t.startSessionEndMiniTour(); }, true, 3, false,
         M::firstRun, {}, {}, 0, nullptr},
        {"mini tour completes", miniAt(17), [](TourProvider &t) { t.completeMiniTour(); }, false, 17, false,
         M::sessionEnd, {{"tour_completed", 17, "session_end"}}, {false, false, true}, 1,
         "[TOUR] mini-tour completed at stop 17"},
        {"mini-tour completion during the full tour", at(17), [](TourProvider &t) { t.completeMiniTour(); }, true, 17,
         false, M::firstRun, {}, {}, 0, nullptr},
        {"session-end stops seen", at(17), [](TourProvider &t) { t.markSessionEndStopsSeen(); }, true, 17, false,
         M::firstRun, {}, {false, false, true}, 0, nullptr},
        {"resume from the pause", paused, [](TourProvider &t) { t.resumeFromSessionEnd(); }, true, 15, false,
         M::firstRun, {{"tour_resumed", 15, "first_run"}, {"tour_stop_viewed", 15, "first_run"}}, {}, 1,
         "[TOUR] resuming from session end at stop 15"},
        {"resume takes the stored mode", [&](TourProviderTest &f) {
             // No tour has run, so the provider's own mode is still firstRun and the expected
             // replay can come only from the store.
             f.storage->setWelcomeTourPausedAtSessionEnd(true);
             f.storage->setWelcomeTourMode("replay");
         },
         [](TourProvider &t) { t.resumeFromSessionEnd(); }, true, 15, false, M::replay,
         {{"tour_resumed", 15, "replay"}, {"tour_stop_viewed", 15, "replay"}}, {}, 1, nullptr},
        {"resume with an unknown stored mode keeps the mode", [&](TourProviderTest &f) {
             // The skipped mini tour leaves sessionEnd as the mode in memory. "Replay" with a
             // capital is not a wire name, so resuming falls back to that mode. The expected
             // session-end-seen flag also comes from this skip, not from the resume.
             f.miniTourAt(15);
             f.tour->skip();
             f.storage->setWelcomeTourPausedAtSessionEnd(true);
             f.storage->setWelcomeTourMode("Replay");
         },
         [](TourProvider &t) { t.resumeFromSessionEnd(); }, true, 15, false, M::sessionEnd,
         {{"tour_resumed", 15, "session_end"}, {"tour_stop_viewed", 15, "session_end"}}, {false, false, true}, 1,
         nullptr},
        {"resume without a pause", [](TourProviderTest &) {}, [](TourProvider &t) { t.resumeFromSessionEnd(); }, false,
         0, false, M::firstRun, {}, {}, 0, nullptr},
        {"resume while active", [](TourProviderTest &f) {
             // The pause is expected to survive: a resume refused because a tour is running must
             // not use it up.
             f.storage->setWelcomeTourPausedAtSessionEnd(true);
             f.fullTourAt(3);
         },
         [](TourProvider &t) { t.resumeFromSessionEnd(); }, true, 3, false, M::firstRun, {}, {false, true, false}, 0,
         nullptr},
        {"replay during a tour", [](TourProviderTest &f) {
             // Set beforehand so that the empty expected flags prove that replay clears it.
             f.storage->setWelcomeTourSessionEndSeen(true);
             f.fullTourAt(9);
         },
         [](TourProvider &t) { t.replay(); }, true, 0, false, M::replay,
         {{"tour_started", 0, "replay"}, {"tour_stop_viewed", 0, "replay"}}, {}, 1, "[TOUR] replay triggered"},
        {"replay after completion", at(30), [](TourProvider &t) {
             // Two operations, hence two notifications. The first stores the completed flag and
             // the second clears it, so no flag is left at the end.
             t.next();
             t.replay();
         },
         true, 0, false, M::replay,
         {{"tour_completed", 30, "first_run"}, {"tour_started", 0, "replay"}, {"tour_stop_viewed", 0, "replay"}}, {},
         2, nullptr},
        {"replay ends the mini tour", miniAt(16), [](TourProvider &t) { t.replay(); }, true, 0, false, M::replay,
         {{"tour_started", 0, "replay"}, {"tour_stop_viewed", 0, "replay"}}, {}, 1, nullptr},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // All rows share one store. Without this, a completed flag from an earlier row would make
        // maybeStart refuse in the next; the new provider likewise drops the old stop and mode.
        storage->clearCache();
        tour = makeProvider();
        row.arrange(*this);
        // Arranging records events of its own: reaching stop 4 alone sends the start and five
        // views. The spy and the console capture are also created after it, so the expectations
        // cover `act` alone.
        events.clear();
        QSignalSpy changed(tour.get(), &TourProvider::changed);
        ConsoleCapture console;

        row.act(*tour);

        EXPECT_EQ(tour->isActive(), row.active);
        EXPECT_EQ(tour->stopIndex(), row.stop);
        EXPECT_EQ(tour->isMiniTour(), row.mini);
        EXPECT_EQ(tour->mode(), row.mode);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(flags(), row.stored);
        EXPECT_EQ(changed.count(), row.notifications);
        // The line has to match a captured one in full, but others may surround it. For nullptr
        // the console is not looked at.
        if (row.line) {
            EXPECT_TRUE(console.lines().contains(QString::fromLatin1(row.line))) << console.text().toStdString();
        }
    }
}

TEST_F(TourProviderTest, TheModeIsStoredForFullToursOnly)
{
    tour->maybeStart();
    EXPECT_EQ(storage->welcomeTourMode(), "first_run");
    tour->skip();
    // Possible only because the skip above ended the full tour; the mini tour does not start over
    // a running one. The replay further down needs no such step, since it may interrupt a tour.
    tour->startSessionEndMiniTour();
    EXPECT_EQ(tour->mode(), TourMode::sessionEnd);
    EXPECT_EQ(storage->welcomeTourMode(), "first_run") << "the mini tour's mode stays in memory";
    tour->replay();
    EXPECT_EQ(storage->welcomeTourMode(), "replay");
}

// After Continue Tour skipped the session-end stops, the full tour completes with them unseen, and
// the next coached session gets the mini tour once.
TEST_F(TourProviderTest, AFullTourThatLeftOutTheSessionEndStopsIsFollowedByTheMiniTourOnce)
{
    fullTourAt(14);
    tour->jumpToGameAnalysis();
    // The jump leads from 14 to 18, so stops 15 to 17 are never shown. Twelve calls then reach 30
    // and the thirteenth completes the tour.
    while (tour->isActive())
        tour->next();
    EXPECT_EQ(flags(), (Flags{true, false, false}));
    EXPECT_FALSE(tour->hasSeenSessionEndStops());

    // The completed flag does not block the mini tour. It starts at 15, two calls bring it to 17,
    // and completing it there sets the seen flag.
    tour->startSessionEndMiniTour();
    tour->next();
    tour->next();
    tour->completeMiniTour();
    EXPECT_TRUE(tour->hasSeenSessionEndStops());
    EXPECT_TRUE(tour->hasSeenTour());
    EXPECT_FALSE(tour->maybeStart());
}

// A new run with the pause set but the tour not completed starts over; the pause stays until
// something clears it, and a session screen opening meanwhile does not resume.
TEST_F(TourProviderTest, APausedTourFromAnEarlierRunStartsAgainAtZero)
{
    // Stands for what an earlier run left behind: a pause in the store and no tour in memory.
    storage->setWelcomeTourPausedAtSessionEnd(true);
    ASSERT_TRUE(tour->maybeStart());
    EXPECT_EQ(tour->stopIndex(), 0);
    EXPECT_TRUE(tour->isPausedAtSessionEnd());

    tour->next();
    tour->resumeFromSessionEnd();
    // A resume would have moved to 15. Staying at 1 shows that the running tour took precedence
    // over the stored pause.
    EXPECT_EQ(tour->stopIndex(), 1);
    EXPECT_TRUE(tour->isPausedAtSessionEnd());
}

TEST_F(TourProviderTest, AFailedFlagWriteEndsTheOperationBeforeItsLaterWritesAndTheNotification)
{
    fullTourAt(5);
    events.clear();
    QSignalSpy changed(tour.get(), &TourProvider::changed);
    // Switched on only after the tour has reached stop 5, so that the skip makes the first writes
    // to fail.
    cacheBox().setFailWrites(true);

    // A skip ends the tour in memory and sends its event, then clears the pause, then sets the
    // completed flag and finally notifies. The first write fails here, so the call returns false
    // and the later steps do not happen. Moving a step would change which of the checks below
    // hold.
    EXPECT_FALSE(tour->skip());
    EXPECT_FALSE(tour->isActive()) << "the in-memory change happened";
    EXPECT_EQ(events, (QList<Event>{{"tour_skipped", 5, "first_run"}}));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(errors.errors.size(), 1) << "the store reported the failure, once";
    // Names the pause write, which shows that it comes before the completed flag; the single entry
    // shows that no further write was tried.
    EXPECT_EQ(errors.errors.first().reason, "Local Storage Error - StorageService.setWelcomeTourPausedAtSessionEnd");

    cacheBox().setFailWrites(false);
    EXPECT_FALSE(tour->hasSeenTour()) << "the completed flag came after the failed write";

    // replay writes before it changes anything: a failure leaves the tour as it was.
    cacheBox().setFailWrites(true);
    events.clear();
    // The opposite order to skip: with its writes failing, replay starts no tour and sends no
    // event.
    EXPECT_FALSE(tour->replay());
    EXPECT_FALSE(tour->isActive());
    EXPECT_TRUE(events.isEmpty());

    // The mode's write failure goes no further.
    EXPECT_TRUE(tour->maybeStart());
    EXPECT_TRUE(tour->isActive());
    // The first notification since the spy was attached, as neither the skip nor the replay got
    // that far. The start was allowed because the completed flag was never stored.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(TourProviderTest, BeforeTheStoreOpensFlagsReadFalseAndWritesDoNothing)
{
    // Built but never initialised, so its boxes stay unopened.
    StorageService closed(errors, StorageService::Options{dir.path(), [](const QString &, const QString &name) {
                                                              return std::make_unique<InMemoryKeyValueBox>(name);
                                                          }});
    // The empty second argument means that there is no event callback; the tour has to run without
    // one.
    TourProvider early(&closed, {});
    EXPECT_TRUE(early.maybeStart());
    early.notifyAnchorActionTaken(0);
    while (early.stopIndex() < 14)
        early.next();
    // Succeeds although nothing is kept: a write to the unopened store counts as done, unlike a
    // failed write, and no error is reported.
    EXPECT_TRUE(early.pauseUntilSessionEnd());
    EXPECT_FALSE(early.isPausedAtSessionEnd());
    EXPECT_TRUE(early.maybeStart()) << "nothing was stored, so the tour starts again";

    // With a null store the flags read false as well, and starting and replaying still succeed.
    TourProvider storeless(nullptr, {});
    EXPECT_TRUE(storeless.maybeStart());
    EXPECT_TRUE(storeless.replay());
    EXPECT_FALSE(storeless.hasSeenTour());
    EXPECT_TRUE(errors.errors.isEmpty());
}

// The store passes tour-flag read failures on; the provider must not.
TEST_F(TourProviderTest, AFailedReadReadsAsFalseAndNeverReachesTheCaller)
{
    // Both flags are stored as true before reads begin to fail, so a false below can come only
    // from the failed read.
    storage->setWelcomeTourCompleted(true);
    storage->setWelcomeTourPausedAtSessionEnd(true);
    cacheBox().setFailReads(true);
    ConsoleCapture console;

    EXPECT_FALSE(tour->hasSeenTour());
    EXPECT_FALSE(tour->isPausedAtSessionEnd());
    // The consequence of reading false: a completed tour is offered again when its flag can't be
    // read.
    EXPECT_TRUE(tour->maybeStart());
    EXPECT_TRUE(console.text().contains("[TOUR] reading a tour flag failed (read as false):"))
        << console.text().toStdString();
}
