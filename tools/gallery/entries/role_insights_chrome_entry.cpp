// The role-insights panel's chrome: the header with its role tabs (one locked, one without a
// sheet) and the mode bar over the backdrop; the locked view; and an empty web stage showing
// where the wheel, its legend and the side column go, under the corner brackets.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "core/theme/color_tokens.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_mode_bar.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_panel_header.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/locked/role_insights_locked.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// The performance stats are the first ones of the full list, so they are always a part of it. With
// 18, 9 and 31 the keys run from stat_0 to stat_30 and the first nine are in both lists. A perf
// above all would simply stop at all.
RiRoleSheet riGallerySheet(int games, int perf, int all)
{
    RiRoleSheet sheet;
    sheet.gamesInWindow = games;
    for (int i = 0; i < all; ++i) {
        RiStat stat;
        stat.key = QStringLiteral("stat_%1").arg(i);
        sheet.allStats.append(stat);
        if (i < perf)
            sheet.perfStats.append(stat);
    }
    return sheet;
}

RoleInsightsData riGalleryData()
{
    RoleInsightsData data;
    data.playerName = QStringLiteral("Nightfall Kestrel");
    data.rankName = QStringLiteral("Legend");
    // Hard support is left out, and soft support has 2 games but no sheet below, which gives the
    // header a role of either sort.
    data.gamesByRole = {{RiRole::carry, 4}, {RiRole::mid, 18}, {RiRole::offlane, 9}, {RiRole::softSupport, 2}};
    // The first number of each sheet repeats the role's games from the map above, so the two must
    // be changed together.
    data.sheets = {{RiRole::mid, riGallerySheet(18, 9, 31)},
                   {RiRole::offlane, riGallerySheet(9, 8, 30)},
                   {RiRole::carry, riGallerySheet(4, 8, 29)}};
    return data;
}

// The panel's ground: the panel colour with the backdrop over it.
class RiGalleryPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The fill comes first because the backdrop is painted over it; the other way round the
        // fill would cover the backdrop.
        painter.fillRect(rect(), QColor::fromRgba(tokens::surfaceRaised));
        RiBackdropPainter().paint(painter, size());
    }
};

class RiChromePage final : public PageSurface {
public:
    RiChromePage()
    {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(40, 32, 40, 32);
        // Made without a parent; adding it to the outer layout at the end hands it to the page.
        auto *panel = new RiGalleryPanel;
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(30, 26, 30, 34);
        column->setSpacing(16);
        // The header starts on carry, the role with 4 games, to show a role that is locked and
        // selected at once.
        auto *header = new RiPanelHeader(riGalleryData(), RiRole::carry, {});
        column->addWidget(header);
        // The bar gets a sheet with the same numbers as mid's, not the one of the role selected
        // above. The two widgets are not connected here.
        column->addWidget(new RiModeBar(RiViewMode::allStats, riGallerySheet(18, 9, 31), {}));
        // The row of gems sits in a widget of its own, without margins, so that it lines up with
        // the header and the bar.
        auto *gems = new QWidget;
        auto *gemRow = new QHBoxLayout(gems);
        gemRow->setContentsMargins(0, 0, 0, 0);
        gemRow->setSpacing(12);
        for (const QRgb color : {tokens::accent, tokens::positive, tokens::caution, tokens::danger})
            gemRow->addWidget(new RiGem(color, 7));
        // Keeps the gems together on the left; without it the spare width would be shared out
        // among them.
        gemRow->addStretch(1);
        column->addWidget(gems);
        // The panel fills the page, so the spare height has to be taken up inside it to keep its
        // parts at the top.
        column->addStretch(1);
        outer->addWidget(panel);
    }
};

class RiLockedPage final : public PageSurface {
public:
    RiLockedPage()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(40, 40, 40, 40);
        // 4 of the 5 games needed, in a window of 50: one short, so the view has something left to
        // ask for. The 4 agrees with carry's games in riGalleryData.
        column->addWidget(new RoleInsightsLocked(RiRole::carry, 4, 5, 50));
        column->addStretch(1);
    }
};

// A dashed outline naming the part of the stage it stands for.
class RiGalleryPlaceholder final : public QWidget {
public:
    explicit RiGalleryPlaceholder(QString name) : m_name(std::move(name)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor::fromRgba(tokens::border), 1, Qt::DashLine));
        // With a 1 px pen drawRect reaches one pixel beyond the rectangle's width and height.
        // Taking 1 off each keeps the right and bottom lines inside the widget, where they would
        // otherwise be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Text is drawn with the pen too, so the outline's colour has to be replaced before the
        // name is written.
        painter.setPen(QColor::fromRgba(tokens::textMuted));
        painter.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
};

class RiWebStagePage final : public PageSurface {
public:
    RiWebStagePage()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(40, 32, 40, 32);
        // The stage is given functions in place of finished widgets: each receives the layout and
        // returns a new placeholder that shows the sizes it was given.
        RiWebStageOptions options;
        options.sideMinHeight = 380;
        // A single arg fills both places marked %1, so one rounded size serves as width and
        // height. A radar of 419.6 with a scale of 0.9 reads "wheel 420 × 420 · label scale 0.90".
        options.wheelBuilder = [](const RiWebStageLayout &layout) {
            return new RiGalleryPlaceholder(QStringLiteral("wheel %1 × %1 · label scale %2")
                                                .arg(qRound(layout.radar))
                                                .arg(layout.labelScale, 0, 'f', 2));
        };
        options.sideBuilder = [](const RiWebStageLayout &layout) {
            return new RiGalleryPlaceholder(QStringLiteral("side column %1").arg(qRound(layout.sideWidth)));
        };
        column->addWidget(new RiWebStage(options));
        column->addStretch(1);
    }
};

// The locked and missing roles named in this text come from riGalleryData and have to be updated
// with it.
const Registration kRiChrome({
    QStringLiteral("role_insights_chrome"),
    QStringLiteral("Role insights header (carry locked and selected, soft support locked, hard support without "
                   "games), the mode bar on All stats and gems, over the panel backdrop"),
    kWindowSizes,
    [] { return std::make_unique<RiChromePage>(); },
});

const Registration kRiLocked({
    QStringLiteral("role_insights_locked"),
    QStringLiteral("Locked role view: 4 of 5 carry games in a 50-game window"),
    kWindowSizes,
    [] { return std::make_unique<RiLockedPage>(); },
});

// Building the page here, on demand, also means the placeholders are made anew for each page.
const Registration kRiWebStage({
    QStringLiteral("role_insights_web_stage"),
    QStringLiteral("Empty web stage: wheel and side column placeholders, the legend and the corner brackets"),
    kWindowSizes,
    [] { return std::make_unique<RiWebStagePage>(); },
});

} // namespace
} // namespace kestrevan::gallery
