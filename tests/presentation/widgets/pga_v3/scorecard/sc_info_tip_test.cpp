/*
 * Hovers a ScInfoTip under the fixture's hand-advanced clock and checks when its tooltip card
 * opens, what it says and where it lands. The hover tests build a window, put the tip in it
 * through place(), enter it and let the delay run out before they read tooltip(), which is null
 * while nothing is open. The last test needs neither window nor clock: it renders the bare icon
 * into an image and looks at single pixels.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "../pga_v3_test_fixture.h"

#include <QImage>

using namespace kestrevan;

namespace {

class ScInfoTipTest : public test::PgaV3KitTest {
protected:
    // A window with the tip at `at`.
    ScInfoTip *place(QWidget &window, const QString &message, QPoint at)
    {
        window.resize(600, 400);
        // The window becomes the tip's parent and deletes it, so the returned pointer must not be
        // used after the caller's window goes out of scope.
        auto *tip = new ScInfoTip(message, &window);
        tip->setGeometry(QRect(at, tip->sizeHint()));
        window.show();
        return tip;
    }
    void waitForDelay(const ScInfoTip &tip) { clock.advance(tip.hoverDelay()); }
};

} // namespace

TEST_F(ScInfoTipTest, OpensAfterTheStandardDelayAndClosesOnLeave)
{
    QWidget window;
    ScInfoTip *tip = place(window, QStringLiteral("Gold income vs your rank's pace"), QPoint(300, 200));
    EXPECT_GT(tip->hoverDelay().count(), 0);
    enter(*tip);
    // One millisecond short of the delay nothing may be open. The 1 ms step below then lands
    // exactly on the delay, which pins the boundary itself.
    clock.advance(tip->hoverDelay() - std::chrono::milliseconds(1));
    EXPECT_EQ(tip->tooltip(), nullptr);
    advance(1);
    ASSERT_NE(tip->tooltip(), nullptr);
    EXPECT_EQ(tip->tooltip()->texts(), QStringList{QStringLiteral("Gold income vs your rank's pace")});
    EXPECT_EQ(tip->tooltip()->parentWidget(), &window) << "drawn in the window, above everything";
    // The card lies over the window's other widgets, so without this attribute it could take mouse
    // events meant for what is beneath it.
    EXPECT_TRUE(tip->tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    leave(*tip);
    EXPECT_EQ(tip->tooltip(), nullptr);

    enter(*tip);
    // The 100 ms must stay below hoverDelay() for this to test a cancel. The whole delay then runs
    // after the leave, so a timer still running would open the card.
    advance(100);
    leave(*tip);
    waitForDelay(*tip);
    EXPECT_EQ(tip->tooltip(), nullptr) << "leaving before the delay cancels it";
}

TEST_F(ScInfoTipTest, ShowsMarkupAsPlainText)
{
    QWidget window;
    ScInfoTip *tip = place(window, QStringLiteral("<b>x</b>"), QPoint(300, 200));
    enter(*tip);
    waitForDelay(*tip);
    ASSERT_NE(tip->tooltip(), nullptr);
    EXPECT_EQ(tip->tooltip()->texts(), QStringList{QStringLiteral("<b>x</b>")});
    EXPECT_TRUE(tip->toolTip().isEmpty()) << "Qt's own tooltip would guess rich text";
    EXPECT_TRUE(window.toolTip().isEmpty());
}

TEST_F(ScInfoTipTest, OpensAboveWhenThereIsRoomElseBelowAndStaysInTheWindow)
{
    const struct {
        const char *name;
        QPoint at;
        bool above;
    } rows[] = {{"room above", QPoint(300, 200), true},
                {"at the top edge", QPoint(300, 2), false},
                {"at the right edge", QPoint(590, 200), true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QWidget window;
        ScInfoTip *tip = place(window, QStringLiteral("Share of team kills you joined"), r.at);
        enter(*tip);
        waitForDelay(*tip);
        ASSERT_NE(tip->tooltip(), nullptr);
        const QRect card = tip->tooltip()->geometry();
        const QRect icon = tip->geometry();
        // QRect::bottom() is the last row inside the rect, hence the + 1. With the 11 px icon at y
        // 200 the card ends on row 195; with the icon at y 2, whose last row is 12, the card
        // starts at 17.
        if (r.above)
            EXPECT_EQ(card.bottom() + 1, icon.top() - 4);
        else
            EXPECT_EQ(card.top(), icon.bottom() + 1 + 4);
        EXPECT_GE(card.left(), 4);
        // At x 590 the 11 px icon itself reaches 601, past the 600 px window, so the card has to
        // be shifted left to end at 596 or before.
        EXPECT_LE(card.right() + 1, window.width() - 4);
    }
}

TEST_F(ScInfoTipTest, ALongMessageWrapsAndKeepsEveryWord)
{
    const QString message = QStringLiteral(
        "Hero damage relative to your net worth: how much of the gold you earned turned into damage on enemy "
        "heroes during fights.\nHigher is better.");
    QWidget window;
    ScInfoTip *tip = place(window, message, QPoint(300, 200));
    enter(*tip);
    waitForDelay(*tip);
    ASSERT_NE(tip->tooltip(), nullptr);
    const QStringList lines = tip->tooltip()->texts();
    // The message holds one line break and would give two lines without wrapping, so more than two
    // proves that it wrapped.
    EXPECT_GT(lines.size(), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("Higher is better."));
    for (const QString &line : lines)
        EXPECT_LE(TextPainter::width(ScScorecardStyle::tipText(), line), ScInfoTip::kTipMaxTextWidth + 0.5);
    // Joining the lines with spaces undoes the wrapping, so equality shows that no word was lost,
    // repeated or moved.
    EXPECT_EQ(lines.join(QLatin1Char(' ')).simplified(),
              QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

TEST_F(ScInfoTipTest, TheIconIsAnElevenPixelCircleInTheMutedColour)
{
    ScInfoTip tip(QStringLiteral("Why"));
    tip.resize(tip.sizeHint());
    EXPECT_EQ(tip.size(), QSize(11, 11));
    QImage image(tip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the corners
    // that must stay transparent.
    tip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The stem's middle is drawn; the corners of the box are not.
    EXPECT_GT(qAlpha(image.pixel(5, 6)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(image.pixel(5, 6)) > 0 || qBlue(image.pixel(5, 6)) > 0, true);
}
