// The shared status views: loading (framed and bare), the animated loader, error, empty and the
// start-up status line; and the Lottie animations' first frames, with a malformed file's empty box.
#include "../gallery_registry.h"
#include "components_page.h"
#include "first_frames.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/palette.h"
#include "presentation/widgets/status/app_error_widget.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/kestrevan_loader.h"
#include "presentation/widgets/status/loading_widget.h"
#include "presentation/widgets/status/startup_status_line.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

namespace kestrevan::gallery {
namespace {

// Lays out the status widgets by hand on two gallery pages. The constructors create the widgets as
// children of the page with fixed sample texts and sizes; arrange() then places them with a
// running position, mostly from their size hints, and sets captions at matching offsets. The
// second page also writes a cut-off animation file to the temporary folder, to show what a loader
// does with input it cannot parse. Both registrations pass the finished page through
// waitForFirstFrames before returning it.
class StatusViewsPage final : public ComponentsPage {
public:
    StatusViewsPage() : ComponentsPage(QStringLiteral("Shared status views"))
    {
        m_framed = new LoadingWidget(96.0, QStringLiteral("Loading your matches"),
                                     QStringLiteral("Fetching the last twenty games from the server. This can take a "
                                                    "few seconds on the first start."),
                                     false, this);
        // The three nullopts give no size, title or message of its own, and true selects the bare
        // form.
        m_bare = new LoadingWidget(std::nullopt, std::nullopt, std::nullopt, true, this);
        // The empty callback lets the widget show its action while a click on it does nothing; the
        // empty state below gets one too.
        m_error = new AppErrorWidget(QStringLiteral("Unable to Load Data"), QStringLiteral("Error checking profile publicity"),
                                     [] {}, this);
        m_empty = new EmptyState(QStringLiteral("No matches yet"),
                                 QStringLiteral("Play a match with the coach running and your games show up here."),
                                 QStringLiteral("Open Dota 2"), [] {}, this);
        // Four inputs for four cases: two leading tags with three dots, a trailing ellipsis with
        // spaces after it, the plain word ready, and a tag with no text. They are decoded as UTF-8
        // because the ellipsis character takes several bytes, which Latin-1 would turn into
        // separate characters.
        for (const char *raw : {"[Coach] [Boot] starting the voice engine...", "downloading coach…  ", "ready", "[Installer]"})
            m_lines.append(new StartupStatusLine(QString::fromUtf8(raw), this));
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        const int wide = width() - int(2 * left);
        caption({left, y}, QStringLiteral("LOADING WIDGET · TITLE, MESSAGE, SIZE 96, IN THE PANEL (NARROWER THAN 1200)"));
        y += 28;
        // Half the usable width, but at most 640. The bare widget starts 700 from the left margin,
        // so at least 60 stays free between the two.
        m_framed->setGeometry(int(left), int(y), std::min(wide / 2, 640), m_framed->sizeHint().height());
        // y has already moved past the caption line, so 28 is taken off again to level this
        // caption with the first one.
        caption({left + 700, y - 28}, QStringLiteral("LOADING WIDGET · BARE, NOTHING BUT THE MARK (140)"));
        m_bare->setGeometry(int(left + 700), int(y), 300, 160);
        // Advances by the taller of the two widgets, so the next section clears both: a hint of
        // 220 moves y by 248, and one of 100 by 188 because of the bare widget's 160.
        y += std::max(m_framed->sizeHint().height(), 160) + 28;

        caption({left, y}, QStringLiteral("APP ERROR WIDGET"));
        caption({left + 520, y}, QStringLiteral("EMPTY STATE · WITH ACTION"));
        y += 28;
        m_error->setGeometry(int(left), int(y), 480, 300);
        // An offset of 520 is the 480 of the error box plus a gap of 40.
        m_empty->setGeometry(int(left + 520), int(y), 480, 300);
        y += 320;

        caption({left, y}, QStringLiteral("STARTUP STATUS LINE · TAGS AND DOTS · TRAILING … · READY · TAG ONLY (NO SPACE)"));
        y += 28;
        for (StartupStatusLine *line : m_lines) {
            line->setGeometry(int(left), int(y), 420, line->sizeHint().height());
            // Uses each line's own hint, so a line that asks for no height adds just the gap of 6.
            y += line->sizeHint().height() + 6;
        }
    }

private:
    LoadingWidget *m_framed;
    LoadingWidget *m_bare;
    AppErrorWidget *m_error;
    EmptyState *m_empty;
    QList<StartupStatusLine *> m_lines;
};

// The animations as `GatedLottie` draws them, each on its first frame (the gallery's animations
// are instant, so no loop starts), and a file that is not an animation.
class LottiePage final : public ComponentsPage {
public:
    LottiePage() : ComponentsPage(QStringLiteral("Gated Lottie animations: first frames"))
    {
        const QString broken = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                   .filePath(QStringLiteral("kestrevan-gallery-broken.json"));
        QFile file(broken);
        // The JSON stops inside its first layer, so the file opens but cannot be parsed. Truncate
        // replaces what an earlier run left under the same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(R"({"v":"5.7.4","fr":30,"layers":[{"ty":4,)");
        // Closing flushes the buffered bytes to disk, which must happen before the loader below is
        // given the path.
        file.close();
        // Left to right on the page, so the order has to match the caption in arrange(); the
        // tinted copy is appended last for the same reason.
        m_items = {new KestrevanLoader(140, this), new KestrevanLoader(64, this),
                   new GatedLottie(LoadingWidget::kEllipsisAsset, 64.0, std::nullopt, std::nullopt, this),
                   new GatedLottie(broken, 96.0, std::nullopt, std::nullopt, this)};
        auto *tinted = new GatedLottie(LoadingWidget::kEllipsisAsset, 64.0, std::nullopt, std::nullopt, this);
        tinted->setTint(palette::accent);
        m_items.append(tinted);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        caption({left, y}, QStringLiteral("KESTREVAN LOADER 140 · 64 · ELLIPSIS 64 · MALFORMED FILE (EMPTY 96 BOX, OUTLINED HERE) · ELLIPSIS TINTED"));
        y += 36;
        double x = left;
        for (GatedLottie *item : m_items) {
            const QSize hint = item->sizeHint();
            item->setGeometry(int(x), int(y), hint.width(), hint.height());
            // Steps by each item's own width plus 48, so the differing sizes sit in one row
            // without overlapping.
            x += hint.width() + 48;
        }
    }

    void paintPage(QPainter &painter) override
    {
        // The base page goes first, so that the outlines land on top of what it paints.
        ComponentsPage::paintPage(painter);
        // Outline the boxes so an empty one shows where it is.
        painter.setPen(QPen(QColor::fromRgba(palette::hairline), 1, Qt::DashLine));
        // Child widgets paint over their parent, so the outline has to lie just outside them. For
        // an item at 10 with a width of 96, the line runs at 9.5 and 106.5, which fills pixels 9
        // and 106 while the item covers 10 to 105.
        for (GatedLottie *item : m_items)
            painter.drawRect(QRectF(item->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5));
    }

private:
    QList<GatedLottie *> m_items;
};

const Registration kStatusViews({
    QStringLiteral("status_views"),
    QStringLiteral("Loading (framed and bare), error, empty and the start-up status line"),
    kWindowSizes,
    [] {
        auto page = std::make_unique<StatusViewsPage>();
        // Must come before the return: the caller gets a page that has already been waited for and
        // need not know that it holds animations.
        waitForFirstFrames(page.get());
        return page;
    },
});

const Registration kLottie({
    QStringLiteral("gated_lottie"),
    QStringLiteral("The Lottie animations on their first frames, and a malformed file"),
    {QSize(1280, 400)},
    [] {
        auto page = std::make_unique<LottiePage>();
        waitForFirstFrames(page.get());
        return page;
    },
});

} // namespace
} // namespace kestrevan::gallery
