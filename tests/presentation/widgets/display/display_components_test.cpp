/*
 * Tests the display widgets one at a time: each test builds a widget, reads the sizes, texts and
 * properties it computes, and in some cases grabs it into an image to check single pixels. Two
 * pieces of state outlive a widget, the reveal keys already seen and the UI scale, so the fixture
 * puts both back. Fades depend on time, which the tests move forward with advance().
 */
#include "presentation/widgets/display/coach_line.h"
#include "presentation/widgets/display/common_game_header.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/display/score_delta_tag.h"

#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/reveal.h"

#include "../motion/motion_test_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QImage>
#include <QTest>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Clears the seen reveal keys before and after each test, since a key left behind would make a
// later header start at rest. The scale is put back only afterwards, to the design size at zoom
// 1.0, so a test may change it freely.
class DisplayComponentsTest : public test::MotionTest {
protected:
    DisplayComponentsTest() { Reveal::resetSeenKeysForTesting(); }
    ~DisplayComponentsTest() override
    {
        Reveal::resetSeenKeysForTesting();
        UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    }
};

} // namespace

TEST_F(DisplayComponentsTest, TheMarkIsAsHighAsItsSizeAndFollowsTheZoom)
{
    KestrevanMark mark(48, 0xFF7088A8, false);
    EXPECT_EQ(mark.sizeHint(), QSize(43, 48)); // 0.88 × 48 = 42.24, rounded up
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.5);
    // The width comes from the zoomed height: 48 × 1.5 = 72, and 0.88 × 72 = 63.36, rounded up to
    // 64. The same widget gives the new size, so the hint is worked out from the current scale and
    // not fixed at construction.
    EXPECT_EQ(mark.sizeHint(), QSize(64, 72));
    // Tinted: the mark's pixels are the colour asked for.
    UiScale::instance().apply(QSizeF(UiScale::kDesignWidth, UiScale::kDesignHeight), 1.0);
    // The widget is never shown or laid out, so it has to be given its size before the grab.
    mark.resize(mark.sizeHint());
    const QImage image = mark.grab().toImage();
    // The point must fall on a fully covered part of the mark, because a blended edge pixel would
    // not match exactly. The mask drops the alpha byte that rgb() includes.
    EXPECT_EQ(QColor(image.pixel(image.width() / 4, image.height() / 2)).rgb() & 0xFFFFFF, 0x7088A8u);
}

TEST_F(DisplayComponentsTest, MarkLoaderLabels)
{
    const struct {
        const char *name;
        // No label and an empty label differ: without one the accessible name falls back to
        // "Loading", while an empty string leaves the name empty. Neither adds a label line.
        std::optional<QString> label;
        QString accessible;
        bool line;
    } rows[] = {
        {"no label", std::nullopt, QStringLiteral("Loading"), false},
        {"empty label", QString(), QString(), false},
        {"a label", QStringLiteral("Checking the game"), QStringLiteral("Checking the game"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MarkLoader loader(row.label);
        EXPECT_EQ(loader.accessibleName(), row.accessible);
        EXPECT_EQ(loader.hasLabelLine(), row.line);
        // Without a label line the loader is the mark alone.
        EXPECT_EQ(loader.sizeHint().height() > 40, row.line);
    }
}

TEST_F(DisplayComponentsTest, MarkLoaderFadesInOnceOver400Ms)
{
    MarkLoader loader;
    EXPECT_EQ(loader.markOpacity(), 0.0);
    loader.show();
    // Half of the fade, so the opacity must lie strictly between the two ends; the exact value is
    // left to the easing.
    advance(200);
    EXPECT_GT(loader.markOpacity(), 0.0);
    EXPECT_LT(loader.markOpacity(), 1.0);
    advance(200);
    EXPECT_EQ(loader.markOpacity(), 1.0);
    loader.hide();
    loader.show();
    EXPECT_EQ(loader.markOpacity(), 1.0) << "it does not fade again";

    MotionEnvironment::setReducedOverride(true);
    MarkLoader reduced;
    // No time is advanced before the check, so the mark has to be opaque as soon as show()
    // returns.
    reduced.show();
    EXPECT_EQ(reduced.markOpacity(), 1.0) << "with animations disabled it is there at once";
}

TEST_F(DisplayComponentsTest, ASecondHeaderBandWithTheSameKeyShowsAtRest)
{
    HeaderBand first(QStringLiteral("Set up the game"), QStringLiteral("One step left"), QStringLiteral("gsi-setup"),
                     QStringLiteral("Step 2"));
    // Neither band is ever shown: constructing the first one is enough to mark its key as seen,
    // and that is what puts the second at rest.
    EXPECT_FALSE(first.startedAtRest());
    EXPECT_FALSE(first.headlineReveal()->isAtRest());
    EXPECT_EQ(first.subtitleReveal()->options().delay, 60ms);
    EXPECT_EQ(first.eyebrow()->text(), QStringLiteral("STEP 2"));
    EXPECT_EQ(first.headline()->maxLines(), 2);
    EXPECT_EQ(first.headline()->objectName(), QStringLiteral("header-band-headline"));

    HeaderBand second(QStringLiteral("Set up the game"), QStringLiteral("One step left"), QStringLiteral("gsi-setup"));
    EXPECT_TRUE(second.startedAtRest());
    EXPECT_TRUE(second.headlineReveal()->isAtRest());
    EXPECT_TRUE(second.subtitleReveal()->isAtRest());
    // Without the fourth argument there is no eyebrow widget at all, so callers must check the
    // pointer before using it.
    EXPECT_EQ(second.eyebrow(), nullptr);

    // Seen keys are tracked one by one, so a new key still gets its reveal.
    HeaderBand other(QStringLiteral("Diagnostics"), QString(), QStringLiteral("diagnostics"));
    EXPECT_FALSE(other.startedAtRest());
}

// Handed to DisplayText as a function, not as a finished style. One line is 13 × 1.5 = 19.5 high.
TextStyle bodyLike()
{
    TextStyle style;
    style.size = 13.0;
    style.height = 1.5;
    return style;
}

TEST_F(DisplayComponentsTest, DisplayTextCutsTheLastAllowedLineAndHonoursItsMaximumWidth)
{
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen");
    DisplayText two(longText, bodyLike, Qt::AlignLeft, 2);
    const QStringList lines = two.linesFor(120);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
    // A line limit of 0 means no limit.
    DisplayText free(longText, bodyLike, Qt::AlignLeft, 0);
    EXPECT_GT(free.linesFor(120).size(), 2);
    // The total is rounded up, not each line: three lines take 58.5 and so 59, where rounding each
    // line first would give 60.
    EXPECT_EQ(free.heightForWidth(120), static_cast<int>(std::ceil(free.linesFor(120).size() * 19.5)));
    free.setMaxWidth(100);
    EXPECT_EQ(free.heightForWidth(2000), free.heightForWidth(100)) << "never wider than its maximum";
    EXPECT_LE(free.sizeHint().width(), 100);
}

// At a scaled (fractional) size the text layout measures a little wider than the size hint; a
// text laid out at its own hint must still keep one line.
TEST_F(DisplayComponentsTest, DisplayTextKeepsOneLineAtItsOwnWidthAtEveryScaledSize)
{
    for (const double size : {9.2, 9.78, 10.4, 11.0, 11.6, 12.3, 13.7}) {
        for (const char *text : {"XPM Efficiency", "GPM Efficiency", "Teamfight participation", "Last hits at 10"}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QString::fromUtf8(text)).arg(size).toStdString());
            DisplayText label(QString::fromUtf8(text), [size] {
                TextStyle style = bodyLike();
                style.size = size;
                return style;
            });
            const int width = label.sizeHint().width();
            // Comparing the whole list also rules out an ellipsis or a lost word, which a count of
            // lines would miss.
            EXPECT_EQ(label.linesFor(width), QStringList{QString::fromUtf8(text)});
            // 40 px of spare width must not change the height; if it did, the text would have
            // wrapped at its own hint.
            EXPECT_EQ(label.heightForWidth(width), label.heightForWidth(width + 40));
        }
    }
}

TEST_F(DisplayComponentsTest, ScoreDeltaTagTones)
{
    ScoreDeltaTag up(QStringLiteral("+4.2"), true);
    EXPECT_EQ(up.tone(), 0xFF44D37Au);
    // For example red: 0.1 × 68 + 0.9 × 10 = 15.8, which rounds to 16, or 0x10.
    EXPECT_EQ(up.arrowRotation(), 0.0);
    // 10 % of the tone over 0xFF0A111B, each channel rounded.
    EXPECT_EQ(up.fill(), qRgba(0x10, 0x24, 0x25, 0xFF));

    ScoreDeltaTag down(QStringLiteral("3.1"), false);
    // The text has no sign, so the tone and the arrow come from the flag alone.
    EXPECT_EQ(down.tone(), 0xFFFF4D4Du);
    EXPECT_EQ(down.arrowRotation(), 180.0);
    EXPECT_EQ(down.value(), QStringLiteral("3.1")) << "shown as given, no sign added";
    // The same mix with the other tone: red is 0.1 × 255 + 0.9 × 10 = 34.5, which rounds up to 35,
    // or 0x23.
    EXPECT_EQ(down.fill(), qRgba(0x23, 0x17, 0x20, 0xFF));
    down.resize(down.sizeHint());
    const QImage image = down.grab().toImage();
    // The border is drawn in the tone.
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 0)).red(), 0xFF);
}

TEST_F(DisplayComponentsTest, CommonGameHeaderBackArrowCallsBack)
{
    int backs = 0;
    CommonGameHeader header(QStringLiteral("Session recap"), CommonGameHeader::kDefaultSubtitle, [&] { ++backs; });
    header.resize(800, 120);
    header.show();
    // Lets queued events run before positions are read and clicks are sent.
    test::drainEvents();
    EXPECT_EQ(header.backButton()->size(), QSize(32, 32));
    QTest::mouseClick(header.backButton(), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(backs, 1);
    QTest::keyClick(header.backButton(), Qt::Key_Return);
    EXPECT_EQ(backs, 2);
    // The title takes the rest of the row, 12 width units after the arrow.
    EXPECT_EQ(header.title()->x(), 32 + 12);
    // The title runs to the right edge: 800 − 44 leaves it 756.
    EXPECT_EQ(header.title()->x() + header.title()->width(), 800);
    EXPECT_EQ(header.subtitle()->text(), QStringLiteral("A quick recap of the matches you just played"));
    // Either the arrow or the title can be the taller one, so the lower bottom edge counts.
    const int rowBottom = std::max(header.backButton()->geometry().bottom(), header.title()->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get past it, and then
    // the gap of 4.
    EXPECT_EQ(header.subtitle()->y(), rowBottom + 1 + 4);
}

TEST_F(DisplayComponentsTest, CoachLineShowsOnlyWhatItIsGiven)
{
    CoachLine bare;
    CoachLine emptyTexts{QString(), QString()};
    CoachLine full(QStringLiteral("Your laning was strong"), QStringLiteral("You took 54 last hits by ten minutes."));
    EXPECT_FALSE(bare.showsDetail());
    EXPECT_FALSE(emptyTexts.showsDetail());
    EXPECT_FALSE(emptyTexts.showsEvidence());
    // Empty texts take no room, not even a gap: the line is as high as one built without any.
    EXPECT_EQ(bare.heightForWidth(400), emptyTexts.heightForWidth(400));
    EXPECT_TRUE(full.showsEvidence());
    full.resize(400, full.heightForWidth(400));
    const QRectF evidence = full.evidenceRect();
    EXPECT_EQ(evidence.left(), 0.0) << "under the whole row, not the column";
    // The height of the bare line serves as the height of the row. The evidence starts about 8
    // below it, and 7.9 leaves room for rounding.
    EXPECT_GT(evidence.top(), bare.heightForWidth(400) + 7.9);
    EXPECT_GT(full.heightForWidth(400), bare.heightForWidth(400) + 8);
    // Narrower, the evidence wraps onto more lines.
    EXPECT_GT(full.heightForWidth(120), full.heightForWidth(400));
}

TEST_F(DisplayComponentsTest, HeroPortraitFallsBackToThePlaceholderOfTheSameSize)
{
    test::TempDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255)); // the left quarter blue
    const QString good = dir.filePath(QStringLiteral("hero.png"));
    ASSERT_TRUE(picture.save(good));
    // This file exists but cannot be decoded, which is a different failure from a missing path;
    // both must end in the placeholder.
    const QString broken = dir.write(QStringLiteral("broken.png"), QByteArray("not a picture"));

    const struct {
        const char *name;
        QString path;
        bool placeholder;
    } rows[] = {
        {"empty path", QString(), true},
        {"missing file", dir.filePath(QStringLiteral("missing.png")), true},
        {"broken file", broken, true},
        {"a picture", good, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HeroPortrait portrait(row.path, 48);
        EXPECT_EQ(portrait.showsPlaceholder(), row.placeholder);
        EXPECT_EQ(portrait.sizeHint(), QSize(48, 48));
        portrait.resize(48, 48);
        const QImage image = portrait.grab().toImage();
        if (row.placeholder) {
            // A point near the corner, where the fill shows and not the icon.
            EXPECT_EQ(QColor(image.pixel(2, 2)).rgb(),
                      QColor::fromRgba(heroPortraitStyle().placeholderFill).rgb());
        }
    }
    HeroPortrait sized(QString(), 60, 20.0);
    EXPECT_EQ(sized.placeholderIconSize(), 20.0);
    // Without an explicit size the icon is half the portrait: 60 gives 30.
    EXPECT_EQ(HeroPortrait(QString(), 60).placeholderIconSize(), 30.0);

    // Cover fit: a 40 × 20 picture in a square shows a 20 × 20 crop, placed by the alignment.
    EXPECT_EQ(HeroPortrait::coverSource(QSizeF(40, 20), 48, Qt::AlignCenter), QRectF(10, 0, 20, 20));
    EXPECT_EQ(HeroPortrait::coverSource(QSizeF(40, 20), 48, Qt::AlignLeft | Qt::AlignVCenter), QRectF(0, 0, 20, 20));
    EXPECT_EQ(HeroPortrait::coverSource(QSizeF(40, 20), 48, Qt::AlignRight | Qt::AlignVCenter), QRectF(20, 0, 20, 20));
    // In a tall picture the crop moves vertically instead. The crop is as wide as the shorter
    // side, 20, whether the portrait is 10 or 48.
    EXPECT_EQ(HeroPortrait::coverSource(QSizeF(20, 40), 10, Qt::AlignTop | Qt::AlignHCenter), QRectF(0, 0, 20, 20));
    // The 20 px crop is drawn at 48, a factor of 2.4, so the 10 blue columns cover x 0 to 23 and
    // the sample at x 4 is blue. A centred crop would start at column 10, where the red begins,
    // and fail.
    HeroPortrait left(good, 48, std::nullopt, Qt::AlignLeft | Qt::AlignVCenter);
    left.resize(48, 48);
    EXPECT_EQ(QColor(left.grab().toImage().pixel(4, 24)).blue(), 255) << "the left edge of the picture shows";
}
