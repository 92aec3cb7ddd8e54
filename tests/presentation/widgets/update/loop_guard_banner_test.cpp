/*
 * Checks the warning banner: when it shows, what its two click targets do and how its strip is
 * painted. The probe stands in for the application, answering whether a warning is pending and
 * counting the calls that come back through the services.
 */
#include "presentation/widgets/update/loop_guard_banner.h"

#include "presentation/widgets/custom/pressable_widget.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

struct LoopGuardBannerProbe {
    bool pending = true;
    int clears = 0;
    int settingsOpened = 0;

    LoopGuardBannerServices services()
    {
        LoopGuardBannerServices s;
        // The callbacks hold a pointer to the probe, so it must stay in place and outlive the
        // banner. The tests declare it first for that reason.
        s.hasPendingWarning = [this] { return pending; };
        s.clearWarning = [this] { ++clears; };
        s.openSettings = [this] { ++settingsOpened; };
        return s;
    }
};

} // namespace

TEST(LoopGuardBannerTest, ShowsOnlyWithAPendingWarningAndTakesNoSpaceOtherwise)
{
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        LoopGuardBannerProbe probe;
        probe.pending = pending;
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        // Without margins and spacing the banner is the one thing that can give the column height.
        // Box layouts leave hidden widgets out, so the hint drops to 0 when the banner hides
        // itself.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *banner = new LoopGuardBanner(probe.services());
        layout->addWidget(banner);
        layout->addStretch();
        column.resize(1440, 200);
        column.show();
        EXPECT_EQ(banner->isVisible(), pending);
        EXPECT_EQ(layout->sizeHint().height() > 0, pending);
    }
}

TEST(LoopGuardBannerTest, TheStripOpensTheSettingsAndDismissHidesItAndClearsTheWarning)
{
    LoopGuardBannerProbe probe;
    LoopGuardBanner banner(probe.services());
    banner.resize(1280, banner.sizeHint().height());
    banner.show();
    EXPECT_EQ(banner.dismissButton()->toolTip(), "Dismiss");
    EXPECT_EQ(banner.strip()->accessibleName(),
              "Recent updates were unstable — running last known good version. Tap to see details.");

    QTest::mouseClick(banner.strip(), Qt::LeftButton, {}, QPoint(10, banner.strip()->height() / 2));
    EXPECT_EQ(probe.settingsOpened, 1);
    EXPECT_EQ(probe.clears, 0) << "opening the details keeps the warning";

    QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
    EXPECT_TRUE(banner.isDismissed());
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(probe.clears, 1);
    // A second dismissal must not clear again, since that could remove a warning raised in the
    // meantime.
    banner.dismiss();
    EXPECT_EQ(probe.clears, 1) << "dismissed once for the life of the banner";
}

TEST(LoopGuardBannerTest, TheStripIsAmberAtNinetyFivePercent)
{
    LoopGuardBannerProbe probe;
    LoopGuardBanner banner(probe.services());
    banner.resize(600, banner.sizeHint().height());
    QImage image(banner.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Painting the window background would cover the black fill and change the blend checked
    // below.
    banner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    // Over black, 95 % of 0xF59E0B; the far right corner holds neither text nor icon.
    const QColor pixel = image.pixelColor(image.width() - 2, 1);
    // On black each channel is just scaled: 245 becomes about 233, 158 about 150 and 11 about 10.
    // The tolerance of 2 absorbs rounding in the alpha and the premultiplied format.
    EXPECT_NEAR(pixel.red(), 0xF5 * 0.95, 2);
    EXPECT_NEAR(pixel.green(), 0x9E * 0.95, 2);
    EXPECT_NEAR(pixel.blue(), 0x0B * 0.95, 2);
}
