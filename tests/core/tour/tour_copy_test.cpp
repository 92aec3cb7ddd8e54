/*
 * Checks the tour's text store: loading its JSON once, looking texts up by key, and the errors a
 * lookup raises. TourCopy keeps its state in statics, so the fixture resets it around each test,
 * and a replacement source has to be set before the load that should read it. Loads answer through
 * a callback, which the fixture's load() waits for and turns into an optional error text. Lookup
 * errors are compared as whole messages, so rewording one in the app means changing it here too.
 * The last test reads the bundled JSON directly and pins its keys and members.
 */
#include "core/tour/tour_copy.h"

#include "wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The copy starts unloaded for every test and is left unloaded after it.
class TourCopyTest : public ::testing::Test {
protected:
    void SetUp() override { TourCopy::resetForTesting(); }
    void TearDown() override { TourCopy::resetForTesting(); }

    // Loads and waits for the answer; the error text, or none.
    static std::optional<QString> load()
    {
        // The callback writes into these locals by reference, so the function has to wait for the
        // answer before it returns.
        bool answered = false;
        std::optional<QString> failure;
        TourCopy::load(nullptr, [&](const std::exception_ptr &error) {
            answered = true;
            if (!error)
                return;
            // An exception_ptr gives no access to what it holds, so the error is rethrown and
            // caught here to read its text.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return failure;
    }

    // The text of the TourCopyError that `lookup` raises; empty when it raised none.
    template <typename Lookup> static QString errorOf(Lookup lookup)
    {
        // Just TourCopyError is caught. Any other exception type leaves this helper and fails the
        // test instead of passing for "no error".
        try {
            lookup();
        } catch (const TourCopyError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

QString missingEntry(const QString &key)
{
    // One text serves an unloaded copy, an unknown key and an entry that is not an object, which
    // is why it offers two possible causes.
    return "TourCopy: missing entry \"" + key +
           "\" in tour_copy_data. Did you forget to call TourCopy.load() during app startup, or did you rename a "
           "stop without updating the JSON?";
}

} // namespace

TEST_F(TourCopyTest, ALookupBeforeLoadIsTheMissingEntryErrorAndTheBundledCopyAnswersAfter)
{
    // A lookup does not load the copy by itself: it throws, and the store is still unloaded
    // afterwards.
    EXPECT_EQ(errorOf([] { TourCopy::title("welcome"); }), missingEntry("welcome"));
    EXPECT_FALSE(TourCopy::isLoaded());

    EXPECT_EQ(load(), std::nullopt);
    EXPECT_TRUE(TourCopy::isLoaded());
    EXPECT_EQ(TourCopy::title("welcome"), "Welcome To Kestrevan");
    // These two stops carry their own button label; the fallback label for stops without one is
    // "Next".
    EXPECT_EQ(TourCopy::primaryButton("goals.launch_game"), "Continue Tour");
    EXPECT_EQ(TourCopy::primaryButton("settings.delete_account"), "Got It");
}

TEST_F(TourCopyTest, LookupErrorsNameTheKeyTheFieldAndAWrongLabelsType)
{
    // Each entry is broken in one way or leaves out the optional label, so a lookup can fail for
    // one reason only. The source goes in before load(), because a copy that is already loaded is
    // not parsed again.
    TourCopy::setSourceForTesting(R"({
        "text_entry": "not an object",
        "no_title": {"body": "b"},
        "number_body": {"title": "t", "body": 7},
        "null_label": {"title": "t", "body": "b", "primary_button_label": null},
        "no_label": {"title": "t", "body": "b"},
        "number_label": {"title": "t", "body": "b", "primary_button_label": 2},
        "bool_label": {"title": "t", "body": "b", "primary_button_label": true},
        "array_label": {"title": "t", "body": "b", "primary_button_label": ["Next"]},
        "object_label": {"title": "t", "body": "b", "primary_button_label": {}}
    })");
    // The load succeeds although most of the entries are malformed: the shape of an entry is
    // checked when a field is looked up, not while parsing.
    ASSERT_EQ(load(), std::nullopt);

    // An absent field and one of the wrong type share this message, as the "absent title" and
    // "number body" rows show.
    const auto field = [](const QString &key, const QString &name) {
        return "TourCopy: entry \"" + key + "\" is missing required string field \"" + name + "\" in tour_copy_data.";
    };
    // Unlike the title and body message, this one names the JSON type it found, for example
    // "number" for the label 2.
    const auto label = [](const QString &key, const QString &type) {
        return "TourCopy: entry \"" + key + "\" field \"primary_button_label\" must be a string (got " + type +
               ") in tour_copy_data.";
    };
    // The lookup is stored as a callable so that it runs inside errorOf(), where its exception is
    // caught. `what` names the row when a comparison fails.
    struct Case {
        const char *what;
        std::function<void()> lookup;
        QString error;
    };
    // A label lookup checks the entry first: for "nope" it reports the missing entry and does not
    // fall back to "Next".
    const QList<Case> cases{
        {"unknown key", [] { TourCopy::body("nope"); }, missingEntry("nope")},
        {"entry not an object", [] { TourCopy::title("text_entry"); }, missingEntry("text_entry")},
        {"label of a missing entry", [] { TourCopy::primaryButton("nope"); }, missingEntry("nope")},
        {"absent title", [] { TourCopy::title("no_title"); }, field("no_title", "title")},
        {"number body", [] { TourCopy::body("number_body"); }, field("number_body", "body")},
        {"number label", [] { TourCopy::primaryButton("number_label"); }, label("number_label", "number")},
        {"bool label", [] { TourCopy::primaryButton("bool_label"); }, label("bool_label", "bool")},
        {"array label", [] { TourCopy::primaryButton("array_label"); }, label("array_label", "array")},
        {"object label", [] { TourCopy::primaryButton("object_label"); }, label("object_label", "object")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.lookup), c.error) << c.what;

    // The label is optional, so null counts as absent and both give "Next". A value of another
    // type is an error, as the rows above show.
    EXPECT_EQ(TourCopy::primaryButton("null_label"), "Next");
    EXPECT_EQ(TourCopy::primaryButton("no_label"), "Next");
    EXPECT_EQ(TourCopy::title("number_body"), "t") << "a bad field fails only its own lookup";
}

TEST_F(TourCopyTest, ASecondLoadDoesNotParseAgain)
{
    TourCopy::setSourceForTesting(R"({"a": {"title": "first", "body": "b"}})");
    ASSERT_EQ(load(), std::nullopt);

    // This source could not be parsed, so the successful load and the old title below prove that
    // the second call kept the first result. Setting a source does not unload the copy either.
    TourCopy::setSourceForTesting("not json");
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(TourCopy::title("a"), "first");
}

TEST_F(TourCopyTest, AFailedLoadLeavesTheCopyEmptyAndALaterLoadTriesAgain)
{
    // Malformed text, then an array and a string at the root. The copy is a map of entries, so a
    // root that is not an object fails like a syntax error does.
    const QList<QByteArray> broken{"not json", R"(["welcome"])", R"("text")"};
    // Nothing is reset between the rounds. Each load after the first is therefore also a retry
    // after a failure, and must report an error again rather than count as already loaded.
    for (const QByteArray &source : broken) {
        TourCopy::setSourceForTesting(source);
        EXPECT_TRUE(load().has_value()) << source.constData();
        EXPECT_FALSE(TourCopy::isLoaded());
        EXPECT_TRUE(TourCopy::data().isEmpty());
    }

    // Still no reset: a good source after three failures is enough to recover.
    TourCopy::setSourceForTesting(R"({"a": {"title": "t", "body": "b"}})");
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_EQ(TourCopy::title("a"), "t");
}

TEST_F(TourCopyTest, AnAnswerForAContextThatIsGoneIsDropped)
{
    // Held by pointer so that the test can destroy it between the call to load() and the delivery
    // of the answer.
    auto context = std::make_unique<QObject>();
    bool answered = false;
    TourCopy::load(context.get(), [&](const std::exception_ptr &) { answered = true; });
    context.reset();
    // The pending events run only after the context is gone. An answer given inside load() itself,
    // or one not tied to the context, would have set the flag.
    drainEvents();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(TourCopy::isLoaded()) << "the parse itself does not wait for the answer";
}

// The bundled document: exactly the stop entries and "_meta", each with only the members
// the editors and the app use, and the texts whose form matters.
TEST_F(TourCopyTest, TheBundledDocumentHoldsExactlyTheStopEntries)
{
    // Read without TourCopy, because lookups would not reveal surplus entries or members.
    QFile file(QString::fromLatin1(TourCopy::kResourcePath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();

    const QStringList copyKeys{
        "welcome", "main_tabs.performance_profile", "pp.avatar", "pp.ai_summary", "pp.strengths", "pp.top_picks",
        "pp.start_coached_session", "main_tabs.goal_setting", "goals.suggested_tab", "goals.comfort_heroes",
        "goals.custom_tab", "goals.custom_carry_selector", "goals.meta_picks", "goals.areas_to_focus",
        "goals.launch_game", "session.summary", "session.match_card", "session.view_full_match",
        "main_tabs.game_analysis", "ga.match_history", "pga.debrief_tab", "pga.match_summary", "pga.early_game",
        "pga.scorecard_tab", "settings.voice_change", "settings.voice_feedback", "settings.voice_volume",
        "settings.role_hotkeys", "settings.app_updates", "settings.troubleshooting", "settings.delete_account"};
    ASSERT_EQ(copyKeys.size(), 31);
    QSet<QString> expected(copyKeys.begin(), copyKeys.end());
    expected.insert("_meta");
    const QStringList keys = document.keys();
    // Compared as sets, so order does not matter, but a missing key and an extra one both fail.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), expected);

    // All four members must be present in each entry, primary_button_label included, even though a
    // lookup would accept its absence.
    const QSet<QString> members{"_where", "title", "body", "primary_button_label"};
    for (const QString &key : copyKeys) {
        const QStringList entryKeys = document[key].toObject().keys();
        EXPECT_EQ(QSet<QString>(entryKeys.begin(), entryKeys.end()), members) << key.toStdString();
    }
    // "_meta" also describes secondary_button_label, a member that the exact check above keeps out
    // of the stop entries.
    const QStringList fields = document["_meta"]["fields"].toObject().keys();
    EXPECT_EQ(QSet<QString>(fields.begin(), fields.end()),
              (QSet<QString>{"title", "body", "primary_button_label", "secondary_button_label"}));

    // Needed from here on, because the texts below are read through TourCopy and not from the
    // parsed file.
    ASSERT_EQ(load(), std::nullopt);
    EXPECT_EQ(TourCopy::body("goals.launch_game").split("\n\n").size(), 2) << "one empty line between paragraphs";
    EXPECT_TRUE(TourCopy::body("goals.launch_game").startsWith("Click here to launch Dota 2 and play a coached match.\n\nIMPORTANT: "));
    EXPECT_EQ(TourCopy::body("settings.troubleshooting"),
              "If something goes wrong with the app or during a match, click \"Report Issues\" here — we'll get "
              "your logs and use them to analyze and fix the problem.");
}
