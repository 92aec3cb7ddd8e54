/*
 * Exercises Lottie playback at two levels: LottieClip, which loads an asset and renders single
 * frames, and GatedLottie, the widget that loops a clip only while the application is in the
 * foreground. Loading and rendering finish in real time, while the position in the loop follows
 * the fixture's clock, so a test has to wait for rendering to settle after each move of the clock
 * before it counts frames. Broken input must end in a failed but still paintable widget. The last
 * test checks the settings that KestrevanLoader passes on to this playback.
 */
#include "presentation/widgets/motion_aids/gated_lottie.h"
#include "presentation/widgets/motion_aids/lottie_clip.h"
#include "presentation/widgets/status/kestrevan_loader.h"

#include "../motion/motion_test_fixture.h"
#include "temp_dir.h"
#include "wait.h"

#include <QImage>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;

const QString kEllipsis = QStringLiteral(":/assets/animation/Ellipsis.json");

// Frames render on a worker; the rules of the loop run on the manual clock. Each step moves the
// clock, then waits (real time, bounded) for the frame it asked for.
class GatedLottieTest : public test::MotionTest {
protected:
    // Returns false if a frame is still being rendered after 5 s of real time, so that callers can
    // fail instead of hanging.
    static bool settle(GatedLottie &lottie)
    {
        return test::waitUntil([&] { return !lottie.isRendering(); }, 5s);
    }

    // Builds a shown 40 by 40 widget and waits until it has loaded or failed, so the same helper
    // serves good and broken files. The first frame is settled as well, which lets tests expect an
    // exact count of 1 straight after loading.
    std::unique_ptr<GatedLottie> loaded(const QString &asset = kEllipsis)
    {
        auto lottie = std::make_unique<GatedLottie>(asset, 40.0);
        lottie->resize(40, 40);
        lottie->show();
        EXPECT_TRUE(test::waitUntil([&] { return lottie->isLoaded() || lottie->hasFailed(); }, 5s));
        EXPECT_TRUE(settle(*lottie));
        return lottie;
    }

    // Moves in steps of 50 ms, so a length that is not a multiple of 50 is rounded up. Settling
    // after each step keeps a slow render from swallowing the frames of later steps. A failed
    // assertion here leaves only this helper, not the calling test.
    void play(GatedLottie &lottie, int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            advance(50);
            ASSERT_TRUE(settle(lottie));
        }
    }
};

} // namespace

TEST_F(GatedLottieTest, OurAssetsLoadWithTheirOwnLength)
{
    for (const QString &asset : {kEllipsis, KestrevanLoader::kAsset}) {
        SCOPED_TRACE(asset.toStdString());
        QString error;
        const auto clip = LottieClip::load(asset, &error);
        ASSERT_TRUE(clip) << error.toStdString();
        EXPECT_EQ(clip->totalFrames(), 60u);
        EXPECT_DOUBLE_EQ(clip->durationSeconds(), 2.0);
        const QImage first = clip->render(0, QSize(64, 64));
        EXPECT_EQ(first.size(), QSize(64, 64));
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        // The loops stop at the first pixel with any alpha, so the full image is scanned only when
        // it is blank.
        for (int y = 0; y < first.height() && !drawn; ++y)
            for (int x = 0; x < first.width() && !drawn; ++x)
                drawn = qAlpha(first.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
    }
}

TEST_F(GatedLottieTest, FrameAtRoundsTimeDownToThePlayersFrameRate)
{
    const auto clip = LottieClip::load(kEllipsis); // 60 frames at 30 per second
    ASSERT_TRUE(clip);
    // Progress is clamped to the clip, so 1.0 and 1.5 both give the last frame, 59. A rate first
    // rounds the time down: 0.26 of 2 s is 0.52 s, which at 10 per second becomes 0.5 s and so
    // frame 15. At 1 per second, 0.49 is 0.98 s and falls back to frame 0. A rate of 0 behaves
    // like no rate.
    const struct {
        double progress;
        std::optional<double> rate;
        std::size_t frame;
    } rows[] = {
        {0.0, std::nullopt, 0},  {0.5, std::nullopt, 30}, {0.999, std::nullopt, 59}, {1.0, std::nullopt, 59},
        {1.5, std::nullopt, 59}, {-1, std::nullopt, 0},   {0.26, 10.0, 15},         {0.26, 30.0, 15},
        {0.24, 10.0, 12},        {0.5, 1.0, 30},          {0.49, 1.0, 0},           {0.5, 0.0, 30},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.progress);
        EXPECT_EQ(clip->frameAt(row.progress, row.rate), row.frame);
    }
}

TEST_F(GatedLottieTest, LoopsInTheForegroundAndStopsInTheBackground)
{
    const auto lottie = loaded();
    ASSERT_TRUE(lottie->isLoaded());
    EXPECT_EQ(lottie->duration(), 2000ms) << "the animation's own length replaces the first 1 s";
    EXPECT_TRUE(lottie->isPlaying());
    EXPECT_EQ(lottie->framesRendered(), 1);
    EXPECT_EQ(lottie->shownFrame(), 0u);

    // 500 ms is a quarter of the 2 s loop, so the position cannot have wrapped round to frame 0
    // when it is compared below.
    play(*lottie, 500);
    const int awake = lottie->framesRendered();
    EXPECT_GT(awake, 5);
    EXPECT_GT(*lottie->shownFrame(), 0u);

    // Leaving the foreground freezes the loop where it is: no further frames.
    setLifecycle(L::Hidden);
    EXPECT_FALSE(lottie->isPlaying());
    ASSERT_TRUE(settle(*lottie));
    const int frozen = lottie->framesRendered();
    const auto frozenFrame = lottie->shownFrame();
    // 3 s is longer than a whole loop, so a loop that was still running would be certain to show
    // up in the frame count.
    play(*lottie, 3000);
    EXPECT_EQ(lottie->framesRendered(), frozen);
    EXPECT_EQ(lottie->shownFrame(), frozenFrame);

    // Back in front, it loops again, on from where it stopped.
    setLifecycle(L::Resumed);
    EXPECT_TRUE(lottie->isPlaying());
    play(*lottie, 200);
    EXPECT_GT(lottie->framesRendered(), frozen);
    EXPECT_NE(lottie->shownFrame(), 0u);
}

TEST_F(GatedLottieTest, LoadedInTheBackgroundItWaitsOnItsFirstFrame)
{
    setLifecycle(L::Hidden);
    const auto lottie = loaded();
    ASSERT_TRUE(lottie->isLoaded());
    EXPECT_FALSE(lottie->isPlaying());
    // A full loop passes in the background and the count stays at the one frame drawn after
    // loading, so the box shows a picture although nothing plays.
    play(*lottie, 2000);
    EXPECT_EQ(lottie->framesRendered(), 1);
    EXPECT_EQ(lottie->shownFrame(), 0u);
    EXPECT_FALSE(lottie->frameImage().isNull());

    setLifecycle(L::Resumed);
    EXPECT_TRUE(lottie->isPlaying());
    play(*lottie, 300);
    EXPECT_GT(lottie->framesRendered(), 1);
}

TEST_F(GatedLottieTest, AFileThatIsNotAnAnimationLeavesTheBoxEmpty)
{
    test::TempDir dir;
    // The rows fail at different depths: some are not valid JSON, some are valid JSON of the wrong
    // shape, and one looks like an animation but starts and ends at frame 0. The binary row gives
    // its length, because its zero bytes would otherwise cut the array short.
    const struct {
        const char *name;
        QByteArray content;
    } rows[] = {
        {"truncated", QByteArray(R"({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":100,"h":100,"layers":[{"ty":4,)")},
        {"not Lottie", QByteArray(R"({"hello":"world"})")},
        {"no frames", QByteArray(R"({"v":"5.7.4","fr":30,"ip":0,"op":0,"w":100,"h":100,"layers":[]})")},
        {"empty", QByteArray()},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12)},
        {"array", QByteArray("[1,2,3]")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto lottie = loaded(dir.write(QString::fromUtf8(row.name) + QStringLiteral(".json"), row.content));
        EXPECT_TRUE(lottie->hasFailed());
        EXPECT_FALSE(lottie->failure().isEmpty());
        EXPECT_FALSE(lottie->isLoaded());
        EXPECT_FALSE(lottie->isPlaying());
        EXPECT_EQ(lottie->framesRendered(), 0);
        EXPECT_EQ(lottie->sizeHint(), QSize(40, 40)) << "the box keeps its size";
        // Grabbing paints the widget, so this also shows that painting works without any clip.
        EXPECT_FALSE(lottie->grab().isNull());
        // Coming back to the foreground does not start anything.
        setLifecycle(L::Hidden);
        setLifecycle(L::Resumed);
        EXPECT_FALSE(lottie->isPlaying());
    }
    // A path with no file behind it takes the same route to failure as unreadable content.
    const auto missing = loaded(dir.filePath(QStringLiteral("missing.json")));
    EXPECT_TRUE(missing->hasFailed());
}

TEST_F(GatedLottieTest, TheLoaderPlaysItsAssetAtThirtyFramesPerSecond)
{
    KestrevanLoader loader(64);
    EXPECT_EQ(loader.asset(), KestrevanLoader::kAsset);
    EXPECT_EQ(loader.frameRate(), 30.0);
    EXPECT_TRUE(loader.options().enableMergePaths);
    EXPECT_EQ(loader.sizeHint(), QSize(64, 64));
    loader.resize(64, 64);
    loader.show();
    // Waits for a rendered frame rather than for loading alone, since the frame proves that the
    // asset was both read and drawn.
    ASSERT_TRUE(test::waitUntil([&] { return loader.framesRendered() > 0; }, 5s));
    EXPECT_TRUE(loader.isPlaying());
}
