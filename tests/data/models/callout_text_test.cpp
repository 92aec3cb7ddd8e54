/*
 * Checks the text side of callouts: validating a typed message, converting between seconds and
 * m:ss, and turning role keys and rule ids into readable names. Validation returns the message for
 * the user, or nullopt when the text passes, so the tests compare the wording itself. The cases
 * lean on inputs at the edge of a rule, where a small change in order or pattern shows.
 */
#include "data/models/callout_text.h"

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

const QString kRequired = "Message is required.";
const QString kTooLong = "Message must be 120 characters or fewer.";
const QString kDigits = "Numbers can't be read aloud clearly. Spell them out, for example 'three'.";
const QString kPattern =
    "Use letters and simple punctuation only (, . ' - ! ?). Symbols and numbers are hard for the coach voice to read.";
const QString kClean = "Keep the reminder clean. Offensive language is not allowed.";

// Order decides which message appears: "#1 pull" breaks both the digit and the symbol rule and
// must report the digit. Outer spaces are dropped before counting, so 120 letters with padding
// pass. Blocked words match whole and in any case; a hyphen or apostrophe ends a word, while
// "Scunthorpe" passes.
TEST(CalloutTextTest, ValidationGivesTheFirstFailingStep)
{
    struct Case {
        QString text;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"", kRequired},
        {"    \t ", kRequired},
        {QString(120, 'a'), std::nullopt},
        {"  " + QString(120, 'a') + "  ", std::nullopt},
        {QString(121, 'a'), kTooLong},
        {"Stack at 3", kDigits},
        {"#1 pull", kDigits},
        {", stack now", kPattern},
        {"Rosh & ward", kPattern},
        {"Stack é camps", kPattern},
        {"stack the camps", std::nullopt},
        {"Don't forget - ward now!", std::nullopt},
        {"Ready? Go.", std::nullopt},
        {"What the SHIT", kClean},
        {"shit-head", kClean},
        {"Dick's ward", kClean},
        {"Scunthorpe wards", std::nullopt},
        {"Buy a shitake", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(validateCalloutText(c.text), c.error);
    }
    // Pins the size of the list, so adding or removing a word means changing this number too.
    EXPECT_EQ(kBlockedCalloutWords.size(), 14u);
    for (const QLatin1String word : kBlockedCalloutWords)
        EXPECT_EQ(validateCalloutText("Go " + QString(word) + " now"), kClean) << word.data();
}

TEST(CalloutTextTest, FormatsAndParsesGameTimes)
{
    // Minutes never roll over into hours, and the sign goes before the whole time: -65 becomes
    // "-1:05".
    const std::pair<int, const char *> formats[] = {
        {0, "0:00"}, {65, "1:05"}, {-5, "-0:05"}, {600, "10:00"}, {3600, "60:00"}, {5400, "90:00"}, {-65, "-1:05"},
    };
    for (const auto &[seconds, text] : formats)
        EXPECT_EQ(formatMmss(seconds), text) << seconds;

    // Plain text counts as seconds. With a colon, the seconds need two digits below 60 and the
    // minutes at most three, so the largest is 999 * 60 + 59 = 59999. Digits of other scripts and
    // numbers too big for an int give nullopt.
    const std::pair<const char *, std::optional<int>> parses[] = {
        {"1:30", 90},  {"90:00", 5400}, {"1:5", std::nullopt}, {"75", 75},           {"1:60", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {" 2:05 ", 125}, {"999:59", 59999}, {"1000:00", std::nullopt},
        {"-5", -5},    {"+5", 5},       {"0x10", std::nullopt}, {"1.5", std::nullopt}, {"١:٣٠", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto &[text, seconds] : parses)
        EXPECT_EQ(parseMmss(QString::fromUtf8(text)), seconds) << text;
}

TEST(CalloutTextTest, RoleAndRuleNames)
{
    EXPECT_EQ(roleLabel("soft_support"), "Soft Support");
    EXPECT_EQ(roleLabel("all"), "All roles");
    EXPECT_EQ(roleLabel("jungle"), "jungle");
    EXPECT_EQ(rolesSummary({"carry", "mid"}), "Carry, Mid");
    EXPECT_EQ(rolesSummary({"mid", "all"}), "All roles");
    EXPECT_EQ(rolesSummary({}), "All roles");
    EXPECT_EQ(rolesSummary({"hard_support", "jungle"}), "Hard Support, jungle");

    // A single digit after "pos" becomes "(pos 5)", while "pos45" is left alone. Only the first
    // character is capitalised, so "smoke" stays lower case after the bracket.
    const std::pair<const char *, const char *> ids[] = {
        {"ward_check_pos5", "Ward check (pos 5)"},
        {"pos4_smoke", "(pos 4) smoke"},
        {"stack_pos45", "Stack pos45"},
        {"", ""},
        {"_x", " x"},
    };
    for (const auto &[id, text] : ids)
        EXPECT_EQ(humanizeRuleId(id), text) << id;
}

} // namespace
