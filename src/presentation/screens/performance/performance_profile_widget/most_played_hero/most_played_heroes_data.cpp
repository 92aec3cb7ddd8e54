/*
 * Turns hero records into the column setup and cell widgets of the most played heroes table.
 * rows() returns one builder per hero and creates no widgets itself; calling a builder runs
 * cells(), which makes a fresh set. The widgets from cells() must stay in the order of the entries
 * in columns(), since nothing but position ties a figure to its heading. Averages are turned into
 * text here, while the K/D/A value is passed on as the model holds it.
 */
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"

#include "core/theme/perf_type.h"
#include "core/theme/table_styles.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/asset_file.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "core/utils/number_text.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kHeroPortrait = 40;
constexpr double kHeroPortraitIcon = 20;
constexpr double kHeroPortraitRadius = 2;
constexpr int kHeroPortraitGap = 12;
constexpr int kHeroNameGap = 2;
constexpr int kRoleIcon = 14;
constexpr int kSlashGap = 4;

// The role icons with a slash between two of them.
QWidget *roleRow(const QStringList &roles)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("hero-roles"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Read once when the row is built; the slash styles and the icons all use this copy of the
    // colour.
    const QRgb muted = mostPlayedHeroesStyle().muted;
    for (int i = 0; i < roles.size(); ++i) {
        // The slash goes before each icon but the first, so two roles give icon, slash, icon, and
        // an empty list leaves just the stretch.
        if (i > 0) {
            addZoomedSpacing(layout, kSlashGap);
            layout->addWidget(new DisplayText(QStringLiteral("/"), [muted] {
                return AppTextStyles::smallAt(UiScale::instance().zoom()).withColor(muted);
            }, Qt::AlignCenter, 1));
            addZoomedSpacing(layout, kSlashGap);
        }
        // A role without a known icon becomes an empty path, which is then kept away from
        // assetFile().
        const QString path = RoleIconHelper::getRoleIconPath(roles[i]).value_or(QString());
        // An icon that does not load leaves its box empty.
        auto *icon = new SvgIconView(path.isEmpty() ? QString() : assetFile(path), muted);
        icon->setObjectName(QStringLiteral("hero-role-icon"));
        UiScale::follow(icon, [icon] { icon->setFixedSize(zoomedPx(kRoleIcon), zoomedPx(kRoleIcon)); });
        layout->addWidget(icon, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so the icons stay packed at the start under the hero's name.
    layout->addStretch(1);
    return row;
}

} // namespace

QList<ColumnConfig> MostPlayedHeroesData::columns()
{
    // The hero label stands over the names: the portrait and its gap in.
    return {
        {QStringLiteral("HERO"), 14, Qt::AlignLeft, QMargins(int(kHeroPortrait) + kHeroPortraitGap, 0, 0, 0)},
        {QStringLiteral("AVG. NET WORTH"), 10, Qt::AlignHCenter, {}},
        {QStringLiteral("AVG. XPM"), 10, Qt::AlignHCenter, {}},
        {QStringLiteral("AVG. LH/DN"), 10, Qt::AlignHCenter, {}},
        {QStringLiteral("AVG. K/D/A"), 10, Qt::AlignHCenter, {}},
        {QStringLiteral("AVG. KESTREVAN SCORE"), 14, Qt::AlignHCenter, {}},
    };
}

QList<TableRowBuilder> MostPlayedHeroesData::rows(const QList<MostPlayedHeroModel> &heroes)
{
    QList<TableRowBuilder> rows;
    // Each builder holds its own copy of the hero, so it can be called long after the list passed
    // in is gone, as happens when rows are built on scrolling.
    for (const MostPlayedHeroModel &hero : heroes)
        rows.append([hero] { return cells(hero); });
    return rows;
}

QList<QWidget *> MostPlayedHeroesData::cells(const MostPlayedHeroModel &hero)
{
    return {
        heroCell(hero),
        number(formatNetWorth(hero.avgNetWorth)),
        number(realText(hero.avgXpm)),
        number(formatLhDn(hero.avgLastHits, hero.avgDenies)),
        number(hero.kda),
        number(realText(hero.avgKestrevanScore)),
    };
}

// The cell is returned without a parent, so the caller has to place it in one.
QWidget *MostPlayedHeroesData::heroCell(const MostPlayedHeroModel &hero)
{
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("hero-cell"));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *portrait = new HeroPortrait(heroIconFile(hero.heroId), kHeroPortrait, kHeroPortraitIcon, Qt::AlignCenter);
    portrait->setObjectName(QStringLiteral("hero-portrait"));
    portrait->setCornerRadius(kHeroPortraitRadius);
    row->addWidget(portrait, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, kHeroPortraitGap);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The name comes from the service: plain text.
    auto *name = new DisplayText(hero.hero, [] { return PerfType::bodyStrong(); }, Qt::AlignLeft, 1);
    name->setObjectName(QStringLiteral("hero-name"));
    column->addWidget(name);
    addZoomedSpacing(column, kHeroNameGap);
    column->addWidget(roleRow(hero.roles));
    // The stretch factor gives the name and roles all the width the portrait and gap leave over.
    row->addLayout(column, 1);
    return cell;
}

QWidget *MostPlayedHeroesData::number(const QString &text)
{
    // The colour is fixed when the cell is made, while the font style is asked for again through
    // the function.
    const QRgb color = mostPlayedHeroesStyle().number;
    auto *figure = new DisplayText(text, [color] { return PerfType::number().withColor(color); }, Qt::AlignCenter, 1);
    figure->setObjectName(QStringLiteral("hero-number"));
    return figure;
}

// Values from 1000 up are shown in thousands with one decimal, rounded half up: 12345 gives 123
// tenths and "12.3k", 12350 gives 124 and "12.4k", and 1000 gives "1.0k".
QString MostPlayedHeroesData::formatNetWorth(double netWorth)
{
    // Written as a negation so that NaN, which fails every comparison, takes this way out along
    // with small and negative values.
    if (!(netWorth >= 1000))
        return realText(netWorth);
    // Tenths of a thousand, from the exact value; x / 100 is exact at a tie (x = 100n + 50).
    const double tenths = std::floor(netWorth / 100 + 0.5);
    // Keeps the cast below within the range of long long, as converting a larger value or infinity
    // would be undefined.
    if (tenths >= 1e17)
        return QString::number(tenths / 10, 'f', 1) + QLatin1Char('k');
    // Splitting an integer gives the digits without a second rounding: 124 becomes 12 and 4.
    const auto whole = static_cast<long long>(tenths);
    return QStringLiteral("%1.%2k").arg(whole / 10).arg(whole % 10);
}

QString MostPlayedHeroesData::formatLhDn(double lastHits, double denies)
{
    return realText(lastHits) + QStringLiteral(" / ") + realText(denies);
}

// Returns an empty string when the id is unknown or when the path is missing, not a string or
// empty, so assetFile() is called with real text alone.
QString MostPlayedHeroesData::heroIconFile(qint64 heroId)
{
    const std::optional<QJsonObject> hero = HeroIconHelper::getHeroById(heroId);
    if (!hero)
        return {};
    const QJsonValue path = hero->value(QStringLiteral("hero_icon_path"));
    return path.isString() && !path.toString().isEmpty() ? assetFile(path.toString()) : QString();
}

} // namespace kestrevan
