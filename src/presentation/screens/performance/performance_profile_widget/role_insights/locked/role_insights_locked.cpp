/*
 * Builds the panel shown while a role is short of games, with its padlock. The static text
 * functions and progress() work from their arguments alone, so the constructor calls them in its
 * initialiser list to fill the title, body and meter once; nothing updates these afterwards. Box
 * sizes are set through UiScale::follow and text styles through callbacks that read the zoom,
 * while the padlock path scales with the size it is handed.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/locked/role_insights_locked.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/role_insights_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The padlock in its 48-px box.
class RoleInsightsLockView final : public QWidget {
public:
    explicit RoleInsightsLockView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ri-locked-padlock"));
        UiScale::follow(this, [this] { setFixedSize(zoomedPx(RoleInsightsLocked::kLockSize), zoomedPx(RoleInsightsLocked::kLockSize)); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        RoleInsightsLockPainter().paint(painter, size());
    }
};

} // namespace

// Works in units of 1/48 of the width. At 48 × 48, u is 1, cx 24 and y 22: y is the body's top
// edge, the shackle peaks at 8 and the body ends at 40, so the drawing is centred on 24.
QPainterPath RoleInsightsLockPainter::path(QSizeF size)
{
    const double u = size.width() / 48;
    const double cx = size.width() / 2;
    const double y = size.height() / 2 - 2 * u;
    QPainterPath path;
    // Shackle: up, over the upper half-circle, down.
    path.moveTo(cx - 8 * u, y);
    path.lineTo(cx - 8 * u, y - 6 * u);
    // Angle 180 is the left end of the arc's box and a negative sweep runs clockwise on screen, so
    // the arc passes over the top. The box's middle lies at y - 6u, where the left leg ended, so
    // no joining line appears.
    path.arcTo(QRectF(cx - 8 * u, y - 14 * u, 16 * u, 16 * u), 180, -180);
    path.lineTo(cx + 8 * u, y);
    // Body.
    path.moveTo(cx - 13 * u, y);
    path.lineTo(cx + 13 * u, y);
    path.lineTo(cx + 13 * u, y + 18 * u);
    path.lineTo(cx - 13 * u, y + 18 * u);
    path.closeSubpath();
    // Keyhole.
    path.moveTo(cx, y + 7 * u);
    path.lineTo(cx, y + 12 * u);
    return path;
}

void RoleInsightsLockPainter::paint(QPainter &painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(riChromeStyle().lockMuted), strokeWidth(size), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    // drawPath also fills with the current brush, so one left by the caller would paint the body
    // solid.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path(size));
    painter.restore();
}

QString RoleInsightsLocked::countSentence(RiRole role, int games, int minGames, int window)
{
    if (games == 0)
        return QStringLiteral("No %1 games in your last %2 matches.").arg(RiRoleX::label(role)).arg(window);
    return QStringLiteral("%1 of %2 qualifying games in your last %3 matches.").arg(games).arg(minGames).arg(window);
}

// Empty unless at least one game counts and at least one is lacking: 5 of 20 gives ", 15 more to
// go", while 0 of 20 and 20 of 20 add nothing. Subtracting in long long keeps extreme int values
// from overflowing.
QString RoleInsightsLocked::remainder(int games, int minGames)
{
    const long long left = static_cast<long long>(minGames) - games;
    if (games >= 1 && left >= 1)
        return QStringLiteral(", %1 more to go").arg(left);
    return {};
}

QString RoleInsightsLocked::title(RiRole role)
{
    return RiRoleX::label(role) + QStringLiteral(" insights locked");
}

// The remainder goes in before the full stop: 5 of 20 ends in "Role insights unlock at 20 games,
// 15 more to go."
QString RoleInsightsLocked::body(RiRole role, int games, int minGames, int window)
{
    return countSentence(role, games, minGames, window) + QStringLiteral(" Role insights unlock at %1 games").arg(minGames) + remainder(games, minGames)
           + QStringLiteral(".");
}

double RoleInsightsLocked::progress(int games, int minGames)
{
    // The cast keeps the fraction: 5 of 20 is 0.25, where int division would give 0.
    return minGames <= 0 ? 0.0 : static_cast<double>(games) / minGames;
}

RoleInsightsLocked::RoleInsightsLocked(RiRole role, int games, int minGames, int window, QWidget *parent)
    : QWidget(parent), m_role(role), m_games(games), m_minGames(minGames), m_window(window),
      m_title(new DisplayText(title(role), [] { return AppTextStyles::titleAt(UiScale::instance().zoom()); },
                              Qt::AlignHCenter)),
      m_body(new DisplayText(body(role, games, minGames, window),
                             [] { return AppTextStyles::bodyAt(UiScale::instance().zoom()); }, Qt::AlignHCenter)),
      m_meter(new PerfMeter({.value = progress(games, minGames), .color = riChromeStyle().lockedMeter, .height = kMeterHeight}))
{
    setObjectName(QStringLiteral("role-insights-locked"));
    m_title->setObjectName(QStringLiteral("ri-locked-title"));
    m_body->setObjectName(QStringLiteral("ri-locked-body"));
    m_meter->setObjectName(QStringLiteral("ri-locked-meter"));
    m_body->setMaxWidth(kBodyMaxWidth);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new RoleInsightsLockView, 0, Qt::AlignHCenter);
    addZoomedSpacing(column, 16);
    column->addWidget(m_title);
    addZoomedSpacing(column, 8);
    column->addWidget(m_body);
    addZoomedSpacing(column, 16);
    column->addWidget(m_meter, 0, Qt::AlignHCenter);
    column->addStretch(1);

    const RiChromeStyle &style = riChromeStyle();
    auto *panel = new PerfPanel(inner, QMargins(int(kPadding), int(kPadding), int(kPadding), int(kPadding)), style.panel);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // The outer minimum is the inner one plus the padding above and below, 552 + 24 + 24 = 600
    // before zoom, so these constants change together.
    UiScale::follow(this, [this, inner] {
        inner->setMinimumHeight(zoomedPx(kInnerMinHeight));
        m_meter->setFixedWidth(zoomedPx(kMeterWidth));
        setMinimumHeight(zoomedPx(kMinHeight));
    });
}

} // namespace kestrevan
