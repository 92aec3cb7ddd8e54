/*
 * Checks the skin's tone colours, its meter and its thin lines by their geometry and by rendered
 * pixels. Meters are built by a helper that places each one in a new window at a chosen width, and
 * their ticks are found as named child widgets. The line widgets are instead put into a real
 * layout to see how they stretch.
 */
#include "core/theme/perf_skin_styles.h"
#include "presentation/widgets/custom/perf_lines.h"
#include "presentation/widgets/custom/perf_meter.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace kestrevan;

namespace {

class PerfSkinTest : public ::testing::Test {
protected:
    // Each call replaces the window and so deletes the meter made before it; a returned pointer is
    // valid until the next call. The default width of 201 leaves 200 pixels of travel for a
    // 1-pixel tick, so 0.5 falls exactly on x 100.
    PerfMeter *meter(PerfMeterOptions options, int width = 201)
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 100);
        window->show();
        auto *widget = new PerfMeter(std::move(options), window.get());
        widget->show();
        widget->setGeometry(0, 0, width, widget->sizeHint().height());
        return widget;
    }

    static QList<QRect> perfSkinTicks(const PerfMeter *meter)
    {
        QList<QRect> ticks;
        for (const QWidget *tick : meter->findChildren<QWidget *>(QStringLiteral("perf-meter-tick")))
            ticks.append(tick->geometry());
        return ticks;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(PerfSkinTest, TonesAndTheirTextColours)
{
    EXPECT_EQ(perfToneColor(PerfTone::neutral), 0x29FFFFFFu);
    EXPECT_EQ(perfToneText(PerfTone::neutral), 0xFF8FA6C4u);
    EXPECT_EQ(perfToneColor(PerfTone::radiant), 0xFF44D37Au);
    EXPECT_EQ(perfToneText(PerfTone::dire), 0xFFFF4D4Du);
    EXPECT_EQ(perfToneText(PerfTone::warn), 0xFFF5C542u);
    EXPECT_EQ(perfToneColor(PerfTone::signal), 0xFF3D8BFFu);
}

TEST_F(PerfSkinTest, MeterFillIsClampedAndTicksSitAtTheEndsOutsideTheRange)
{
    const PerfMeter *below = meter({.value = -0.5, .color = 0xFF44D37A});
    EXPECT_EQ(below->fillRect().width(), 0);
    EXPECT_EQ(below->sizeHint().height(), 4) << "without ticks the bar alone";
    EXPECT_TRUE(perfSkinTicks(below).isEmpty());

    const PerfMeter *over = meter({.value = 1.05, .color = 0xFF44D37A, .height = 3});
    EXPECT_EQ(over->fillRect(), QRectF(0, 0, 201, 3));

    const PerfMeter *ticked = meter({.value = 0.5, .color = 0xFF44D37A, .ticks = {0, 0.5, 1, -2, 3}});
    EXPECT_EQ(ticked->sizeHint().height(), 6) << "the bar and a 2-px strip";
    EXPECT_EQ(ticked->fillRect().width(), 100.5);
    // The ticks start at y 4, right below the default bar. Values outside the range are kept and
    // moved to the ends: −2 goes to x 0 and 3 to x 200, on top of the ticks already there.
    EXPECT_EQ(perfSkinTicks(ticked), (QList<QRect>{{0, 4, 1, 2}, {100, 4, 1, 2}, {200, 4, 1, 2}, {0, 4, 1, 2},
                                                   {200, 4, 1, 2}}));
}

TEST_F(PerfSkinTest, MeterDrawsTheFillOverTheTrack)
{
    PerfMeter *widget = meter({.value = 0.25, .color = 0xFFFF4D4D, .height = 4}, 100);
    QImage image(100, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget->render(&image);
    // A value of 0.25 fills 25 of 100 pixels, so column 10 lies in the fill and column 60 on the
    // bare track.
    EXPECT_EQ(image.pixelColor(10, 2).rgb(), QColor::fromRgba(0xFFFF4D4D).rgb());
    EXPECT_NE(image.pixelColor(60, 2).rgb(), QColor::fromRgba(0xFFFF4D4D).rgb());
}

TEST_F(PerfSkinTest, LinesStretchAlongTheirParent)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PerfEdgeBar(PerfTone::dire);
    auto *hairline = new PerfHairline(true);
    layout->addWidget(bar);
    layout->addWidget(hairline);
    layout->addStretch();
    row.resize(100, 40);
    row.show();
    // Runs the layout now, so the sizes below do not depend on pending events.
    layout->activate();
    EXPECT_EQ(bar->geometry().size(), QSize(2, 40));
    EXPECT_EQ(hairline->geometry().size(), QSize(1, 40));
    EXPECT_EQ(PerfHairline(false).maximumHeight(), 1);
}
