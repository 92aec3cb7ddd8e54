#include "presentation/widgets/goals/try_next_row.h"

#include "core/network/static_data/static_shared_data.h"
#include "core/theme/ds_type.h"
#include "core/theme/goal_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/goals/goal_copy.h"
#include "presentation/widgets/goals/goal_type.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

TextStyle strongSmall(QRgb color)
{
    TextStyle s = DsType::small();
    s.weight = 600;
    s.color = color;
    return s;
}

QString capitalise(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString heroIconPath(qint64 heroId)
{
    try {
        return HeroIconHelper::getHeroIconPath(heroId).value_or(QString());
    } catch (...) {
        return QString();
    }
}

QString roleWords(const QString &roleKey)
{
    QString role = roleKey;
    return role.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

TryNextLoader staticDataTryNextLoader(StaticSharedData &data)
{
    QPointer<StaticSharedData> shared(&data);
    return [shared](const QString &roleKey, QObject *context,
                    std::function<void(std::optional<SimilarHeroesFile>)> done) {
        if (!shared)
            return done(std::nullopt);
        shared->tryNextSimilar(roleKey, context, [done](const StaticDataResult<SimilarHeroesFile> &r) {
            done(r.isOk() ? std::optional<SimilarHeroesFile>(r.value()) : std::nullopt);
        });
    };
}

QString tryNextHeroName(qint64 heroId, const QString &datasetName)
{
    if (const auto hero = HeroIconHelper::getHeroById(heroId)) {
        const QJsonValue name = hero->value(QStringLiteral("hero_name"));
        if (name.isString() && !name.toString().isEmpty())
            return name.toString();
    }
    return datasetName.isEmpty() ? QStringLiteral("Unknown hero") : datasetName;
}

TryNextEntry::TryNextEntry(TryNextSuggestion suggestion, QString roleKey,
                           std::function<void(const QString &)> onTap, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_suggestion(std::move(suggestion)),
      m_roleKey(std::move(roleKey)), m_onTap(std::move(onTap)),
      m_heroName(tryNextHeroName(m_suggestion.heroId, m_suggestion.heroName)),
      m_sourceName(tryNextHeroName(m_suggestion.sourceHeroId, m_suggestion.sourceHeroName)),
      m_reason(capitalise(goalCopyWithoutDashes(m_suggestion.reason))),
      m_portrait(new HeroPortrait(heroIconPath(m_suggestion.heroId), kPortrait, std::nullopt,
                                  Qt::AlignHCenter | Qt::AlignTop, this))
{
    if (m_suggestion.metaRank)
        m_rank = tryNextRankText(*m_suggestion.metaRank, m_roleKey);
    m_portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(semanticLabel());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    UiScale::follow(this, [this] { updateGeometry(); });
}

QString TryNextEntry::semanticLabel() const
{
    QString label = m_heroName + QStringLiteral(" plays like ") + m_sourceName + QStringLiteral(". ") + m_reason +
                    QStringLiteral(".");
    if (m_suggestion.metaRank)
        label += QStringLiteral(" Number ") + QString::number(*m_suggestion.metaRank) + QLatin1Char(' ') +
                 roleWords(m_roleKey) + QStringLiteral(".");
    return label;
}

QSize TryNextEntry::sizeHint() const
{
    const double text = DsType::small().lineHeight() * 2;
    const double h = std::max(text, zoomed(kPortrait));
    return {static_cast<int>(std::ceil(zoomed(kPortrait + kGap) + 200)), static_cast<int>(std::ceil(h))};
}

QSize TryNextEntry::minimumSizeHint() const
{
    return {static_cast<int>(std::ceil(zoomed(kPortrait + kGap))), sizeHint().height()};
}

void TryNextEntry::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    const int side = zoomedPx(kPortrait);
    m_portrait->setGeometry(0, 0, side, side);
}

void TryNextEntry::paintContent(QPainter &painter, const QRectF &)
{
    const TryNextStyle &style = tryNextStyle();
    const double left = zoomed(kPortrait + kGap);
    const double width = std::max(0.0, this->width() - left);
    const double line = DsType::small().lineHeight();

    // Line 1: name, "  Plays like <source>", then the rank tag; cut with an ellipsis where it runs out.
    double x = left;
    const double right = left + width;
    auto run = [&](const QString &text, const TextStyle &style) {
        if (x >= right)
            return;
        const QFontMetricsF metrics(style.font());
        const double natural = TextPainter::width(style, text);
        const QString shown = natural <= right - x ? text : metrics.elidedText(text, Qt::ElideRight, right - x);
        const double w = std::min(natural, right - x);
        TextPainter::draw(painter, QRectF(x, 0, w + 1, line), Qt::AlignLeft | Qt::AlignVCenter, shown, style);
        x += natural <= right - x ? natural : right - x;
    };
    run(m_heroName, strongSmall(isHovered() ? style.heroNameHovered : style.heroName));
    run(QStringLiteral("  Plays like ") + m_sourceName, DsType::small());
    if (m_rank) {
        x += zoomed(kRankGap);
        run(*m_rank, GoalType::tagNumber());
    }

    const TextStyle reason = DsType::small().withColor(style.quiet);
    const QString shown = QFontMetricsF(reason.font()).elidedText(m_reason, Qt::ElideRight, width);
    TextPainter::draw(painter, QRectF(left, line, width, line), Qt::AlignLeft | Qt::AlignVCenter, shown, reason);
}

void TryNextEntry::onActivated()
{
    if (m_onTap)
        m_onTap(m_heroName);
}

void TryNextEntry::statesChanged(WidgetStates)
{
    update(); // the name lights up under the pointer
}

TryNextRow::TryNextRow(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("goal-try-next-row"));
    m_column->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UiScale::follow(this, [this] {
        m_column->setContentsMargins(zoomedPx(kPaddingHorizontal), zoomedPx(m_options.topSpacing + kPaddingVertical),
                                     zoomedPx(kPaddingHorizontal), zoomedPx(kPaddingVertical));
    });
    rebuild();
    load();
}

void TryNextRow::setRole(const QString &role)
{
    if (role == m_options.role)
        return;
    m_options.role = role;
    m_dataset.reset();
    m_suggestions.clear();
    rebuild();
    load();
}

void TryNextRow::setLoader(TryNextLoader loader)
{
    m_options.loader = std::move(loader);
    m_dataset.reset();
    m_suggestions.clear();
    rebuild();
    load();
}

void TryNextRow::setHeroes(const QList<RoleHeroStatsModel> &heroes)
{
    m_options.heroes = heroes;
    select();
}

void TryNextRow::load()
{
    const int generation = ++m_generation;
    QPointer<TryNextRow> self(this);
    auto done = [self, generation](std::optional<SimilarHeroesFile> file) {
        // A newer load, a gone row or a failed one: dropped.
        if (!self || self->m_generation != generation || !file)
            return;
        self->m_dataset = std::move(file);
        self->select();
    };
    if (!m_options.loader)
        return;
    try {
        m_options.loader(m_options.role, this, done);
    } catch (...) {
        // The panel stays hidden; errors never reach the user.
    }
}

void TryNextRow::select()
{
    if (!m_dataset)
        return;
    try {
        m_suggestions = selectTryNextForRole(m_options.heroes, *m_dataset);
    } catch (...) {
        m_suggestions.clear();
    }
    for (const TryNextSuggestion &s : std::as_const(m_suggestions)) {
        const QString key = QString::number(s.heroId) + QLatin1Char(':') + QString::number(s.sourceHeroId);
        if (m_impressions.contains(key))
            continue;
        m_impressions.insert(key);
        log(QStringLiteral("try_next_impression"), s);
    }
    rebuild();
}

void TryNextRow::log(const QString &name, const TryNextSuggestion &s) const
{
    const QVariantMap params{{QStringLiteral("hero_id"), s.heroId},
                             {QStringLiteral("role"), m_options.role},
                             {QStringLiteral("source_hero_id"), s.sourceHeroId}};
    if (m_options.logEvent)
        m_options.logEvent(name, params);
}

void TryNextRow::tap(const TryNextSuggestion &suggestion, const QString &heroName)
{
    log(QStringLiteral("try_next_tap"), suggestion);
    if (m_options.onHeroTap)
        m_options.onHeroTap(this, suggestion.heroId, heroName);
}

std::optional<QString> TryNextRow::footnote() const
{
    return m_dataset ? tryNextFootnote(m_dataset->dataVersion) : std::nullopt;
}

void TryNextRow::rebuild()
{
    // Runs from loads and host updates, never from inside one of the row's own widgets.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_entries.clear();
    if (!m_dataset || m_suggestions.isEmpty()) {
        setVisible(false);
        return;
    }

    m_column->addWidget(new DisplayText(
        QStringLiteral("Try next"), [] { return strongSmall(tryNextStyle().quiet); }, Qt::AlignLeft, 1));
    for (const TryNextSuggestion &s : std::as_const(m_suggestions)) {
        m_column->addSpacing(zoomedPx(kItemGap));
        auto *entry = new TryNextEntry(s, m_options.role, [this, s](const QString &name) { tap(s, name); });
        m_column->addWidget(entry);
        m_entries.append(entry);
    }
    if (const auto note = footnote()) {
        m_column->addSpacing(zoomedPx(kItemGap));
        m_column->addWidget(new DisplayText(
            *note, [] { return GoalType::tag().withColor(tryNextStyle().quiet); }, Qt::AlignLeft, 0));
    }
    setVisible(true);
}

void TryNextRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(tryNextStyle().panel));
    const QRectF panel = QRectF(rect()).adjusted(0, zoomed(m_options.topSpacing), 0, 0);
    painter.drawRoundedRect(panel, zoomed(kRadius), zoomed(kRadius));
}

} // namespace kestrevan
