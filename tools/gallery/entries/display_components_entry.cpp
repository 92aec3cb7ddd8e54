// The shared display components: product mark, mark loader, header band, score tag, recap header,
// coach line, hero portrait, cut-corner box and the scroll hint's button.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/display_styles.h"
#include "presentation/widgets/display/coach_line.h"
#include "presentation/widgets/display/common_game_header.h"
#include "presentation/widgets/display/cut_edge_box.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/display/score_delta_tag.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion_aids/scroll_more_indicator.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

namespace kestrevan::gallery {
namespace {

// A stand-in hero picture, wider than high so the cover crop shows.
QString samplePortrait()
{
    // The name is fixed, so each run overwrites the same file in the temporary folder instead of
    // adding another.
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("kestrevan-gallery-hero.png"));
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 160, 120);
    g.setColorAt(0, QColor(0x7F, 0x1D, 0x1D));
    g.setColorAt(1, QColor(0xF5, 0x9E, 0x0B));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(0xF1, 0xF5, 0xF9));
    QFont font = p.font();
    font.setPixelSize(48);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("AX"));
    // The painter has to let go of the image before it is saved, so that the file holds the
    // finished drawing.
    p.end();
    image.save(path);
    return path;
}

class DisplayComponentsPage final : public ComponentsPage {
public:
    DisplayComponentsPage() : ComponentsPage(QStringLiteral("Shared display components"))
    {
        // The seen keys are static and so outlast a page. They are cleared before the header bands
        // below are built with their keys, so building this page a second time starts like the
        // first.
        Reveal::resetSeenKeysForTesting();
        // The order follows the caption in `arrange`, which names the marks from left to right.
        m_marks = {new KestrevanMark(48, 0xFF7088A8, false, this),
                   new KestrevanMark(48, kestrevanMarkStyle().accent, true, this),
                   new KestrevanMark(20, kestrevanMarkStyle().accent, true, this)};
        m_loaders = {new MarkLoader(std::nullopt, 40, this), new MarkLoader(QStringLiteral("Checking your game files"), 40, this)};
        // The leading mark is built without a parent and handed to the band, while the marks above
        // are children of the page. The two bands use different keys, so neither counts as already
        // seen because of the other.
        m_bandStart = new HeaderBand(QStringLiteral("Connect Dota 2"), QStringLiteral("Kestrevan reads the game's live "
                                                                                     "state to coach you during matches. "
                                                                                     "This takes one click."),
                                     QStringLiteral("gallery-band-start"), QStringLiteral("Step 2 of 3"),
                                     new KestrevanMark(32, kestrevanMarkStyle().accent, false),
                                     HeaderBand::Alignment::Start, this);
        m_bandCentre = new HeaderBand(QStringLiteral("Diagnostics"), QStringLiteral("What the coach sees right now."),
                                      QStringLiteral("gallery-band-centre"), std::nullopt, nullptr,
                                      HeaderBand::Alignment::Center, this);
        m_tags = {new ScoreDeltaTag(QStringLiteral("+4.2"), true, this), new ScoreDeltaTag(QStringLiteral("−1.8"), false, this)};
        m_header = new CommonGameHeader(QStringLiteral("Session recap"), CommonGameHeader::kDefaultSubtitle, [] {}, this);
        m_coachLines = {new CoachLine(std::nullopt, std::nullopt, this),
                        new CoachLine(QStringLiteral("Your laning was the strongest in a week"),
                                      QStringLiteral("You took 54 last hits by ten minutes and denied 11, both your best "
                                                     "this week."),
                                      this)};
        const QString portrait = samplePortrait();
        // The same picture with two alignments shows what the crop does. Covering a square of 96,
        // the 160 by 120 image scales by 0.8 to 128 by 96, so 32 has to go. Centred, 16 is cut
        // from each side. Aligned left, all 32 goes from the right and the middle of the lettering
        // moves from 48 to 64. The last two take an empty path and a path with no picture, the two
        // ways to have no image.
        m_portraits = {new HeroPortrait(portrait, 96, std::nullopt, Qt::AlignCenter, this),
                       new HeroPortrait(portrait, 96, std::nullopt, Qt::AlignLeft | Qt::AlignVCenter, this),
                       new HeroPortrait(QString(), 96, std::nullopt, Qt::AlignCenter, this),
                       new HeroPortrait(QStringLiteral(":/missing/hero.png"), 48, 20.0, Qt::AlignCenter, this)};
        m_boxes = {new CutEdgeBox(cutEdgeButtonStyle().fill, cutEdgeButtonStyle().frame, this), new CutScrollButton({}, this)};
        // Kept in a variable of its own type because `setHovered` is called on it before it joins
        // the list of plain widgets. The hover is set by hand, so no pointer is needed.
        auto *hovered = new CutScrollButton({}, this);
        hovered->setHovered(true);
        m_boxes.append(hovered);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        caption({left, y}, QStringLiteral("KESTREVAN MARK · 48 MUTED · 48 ACCENT GLOW · 20 GLOW     MARK LOADER · NO LABEL · LABEL"));
        y += 36;
        double x = left + 16;
        for (QWidget *w : m_marks) {
            // Centres each mark on a row 48 high, whatever its size. One with a hint 20 high sits
            // (48 - 20) / 2 = 14 lower than the top of the row.
            w->setGeometry(int(x), int(y + (48 - w->sizeHint().height()) / 2), w->sizeHint().width(), w->sizeHint().height());
            x += w->sizeHint().width() + 48;
        }
        // x carries on from the last mark, so the loaders move along when a mark changes size. The
        // gap between the groups is 48 + 60 = 108.
        x += 60;
        for (QWidget *w : m_loaders) {
            w->setGeometry(int(x), int(y), 220, w->sizeHint().height());
            x += 260;
        }
        // A fixed step, not one measured from the widgets. A loader higher than 110 would run into
        // the next caption.
        y += 110;

        caption({left, y}, QStringLiteral("HEADER BAND · START WITH LEADING AND EYEBROW · CENTRE"));
        y += 32;
        // The text wraps, so the height is asked for at the same 560 that is set as the width.
        // Change both together.
        m_bandStart->setGeometry(int(left), int(y), 560, m_bandStart->heightForWidth(560));
        m_bandCentre->setGeometry(int(left + 640), int(y), 560, m_bandCentre->heightForWidth(560));
        // The taller band decides where the next section starts, with 28 below it.
        y += std::max(m_bandStart->heightForWidth(560), m_bandCentre->heightForWidth(560)) + 28;

        caption({left, y}, QStringLiteral("SCORE DELTA TAG · POSITIVE · NEGATIVE     COMMON GAME HEADER"));
        y += 32;
        x = left;
        for (QWidget *w : m_tags) {
            w->setGeometry(int(x), int(y), w->sizeHint().width(), w->sizeHint().height());
            x += w->sizeHint().width() + 24;
        }
        m_header->setGeometry(int(left + 480), int(y), 640, m_header->sizeHint().height());
        // Fixed as well: the tags and the header share this row and have to fit within 96.
        y += 96;

        caption({left, y}, QStringLiteral("COACH LINE · BARE · DETAIL AND EVIDENCE"));
        y += 32;
        m_coachLines[0]->setGeometry(int(left), int(y), 300, m_coachLines[0]->heightForWidth(300));
        m_coachLines[1]->setGeometry(int(left + 360), int(y), 420, m_coachLines[1]->heightForWidth(420));
        // The second line alone sets the height of the row, as it carries the detail text. Should
        // the bare line ever be the taller, this needs the larger of the two, as for the bands.
        y += m_coachLines[1]->heightForWidth(420) + 28;

        caption({left, y}, QStringLiteral("HERO PORTRAIT · COVER CENTRE · COVER LEFT · EMPTY PATH · MISSING (48, ICON 20)     CUT EDGE BOX · SCROLL BUTTON · HOVERED"));
        y += 32;
        x = left;
        for (QWidget *w : m_portraits) {
            w->setGeometry(int(x), int(y), w->sizeHint().width(), w->sizeHint().height());
            // Portraits advance by their own width, so the one of 48 takes less room than those of
            // 96.
            x += w->sizeHint().width() + 28;
        }
        x += 60;
        for (QWidget *w : m_boxes) {
            w->setGeometry(int(x), int(y), w->sizeHint().width(), w->sizeHint().height());
            // Boxes advance by a fixed 64 whatever their width, so a wider one would overlap its
            // neighbour.
            x += 64;
        }
    }

private:
    QList<QWidget *> m_marks;
    QList<QWidget *> m_loaders;
    HeaderBand *m_bandStart;
    HeaderBand *m_bandCentre;
    QList<QWidget *> m_tags;
    CommonGameHeader *m_header;
    QList<CoachLine *> m_coachLines;
    QList<QWidget *> m_portraits;
    QList<QWidget *> m_boxes;
};

const Registration kDisplayComponents({
    QStringLiteral("display_components"),
    QStringLiteral("Product mark, mark loader, header band, score tag, recap header, coach line, hero portrait, cut-corner box"),
    kWindowSizes,
    [] { return std::make_unique<DisplayComponentsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
