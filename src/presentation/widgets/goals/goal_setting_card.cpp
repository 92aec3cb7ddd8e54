/*
 * Builds the goal card as one column: an optional title, the comfort heroes with a row of further
 * suggestions, the meta picks and the areas to focus on. The constructor builds each section from
 * the options; later, a notifier can replace the meta data and have just that section rebuilt.
 * Hero taps end in openHero, which calls the host's handler or else opens the dialog defined here.
 * Events leave through an optional callback. The focus texts are split into a strong first
 * sentence and a plain rest, which one shared routine lays out for both measuring and painting.
 */
#include "presentation/widgets/goals/goal_setting_card.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/goal_styles.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/metric_names.h"
#include "data/models/coach_roles.h"
#include "presentation/providers/change_notifier.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/custom_hover_container.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/hero_portrait.h"
#include "presentation/widgets/goals/goal_copy.h"
#include "presentation/widgets/goals/goal_kit.h"
#include "presentation/widgets/goals/goal_type.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace kestrevan {

namespace {

constexpr double kHeroTileGap = 12;
// Opacity of the row that stands in for missing comfort heroes.
constexpr double kDimmed = 0.85;
constexpr double kTooltipPortrait = 100;

// A failed lookup and a missing icon both come back as an empty path, which callers test to choose
// a fallback image. One bad id thus cannot stop the card from being built.
QString iconPathOf(qint64 heroId)
{
    try {
        return HeroIconHelper::getHeroIconPath(heroId).value_or(QString());
    } catch (...) {
        return QString();
    }
}

// A hero that is not found and one whose name is not a string share the same placeholder, so the
// result is never a null name.
QString heroNameOf(qint64 heroId)
{
    if (const auto hero = HeroIconHelper::getHeroById(heroId)) {
        const QJsonValue name = hero->value(QStringLiteral("hero_name"));
        if (name.isString())
            return name.toString();
    }
    return QStringLiteral("Unknown Hero");
}

// Turns the exception for an unknown role into an empty optional, so callers can leave out what
// depends on the role. Other exceptions pass through.
std::optional<QString> roleKeyOf(const QString &role)
{
    try {
        return mapUiRoleToApiRoleKey(role);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

// A horizontally scrolling row of tiles.
QWidget *tileRow(const QList<QWidget *> &tiles, QWidget *parent = nullptr)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // No bar over the tiles: the row still scrolls by wheel and touchpad.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the viewport while the tiles fit, and the row scrolls once they need more
    // width.
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(zoomedPx(kHeroTileGap));
    int height = 0;
    for (QWidget *tile : tiles) {
        // Aligned at the bottom because a tagged tile is taller by its overhang at the top; the
        // frames thus stand on one line.
        layout->addWidget(tile, 0, Qt::AlignBottom);
        height = std::max(height, tile->sizeHint().height());
    }
    layout->addStretch(1);
    area->setWidget(strip);
    strip->setAutoFillBackground(false); // the area turns it on; the card's surface shows through
    // The row cannot scroll vertically without cutting tiles, so it is made exactly as high as the
    // tallest hint.
    area->setFixedHeight(height);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return area;
}

QWidget *column(QWidget *parent = nullptr)
{
    auto *w = new QWidget(parent);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

// The cast is unchecked: pass only widgets made by column(), whose layout is known to be a
// QVBoxLayout.
QVBoxLayout *columnOf(QWidget *w)
{
    return static_cast<QVBoxLayout *>(w->layout());
}

DisplayText *smallLine(const QString &text)
{
    return new DisplayText(text, &DsType::small, Qt::AlignLeft, 0);
}

// The hover card of a hero: the portrait, the name, and "<games> / <win rate>%" when both are known.
QWidget *heroTooltipContent(const QString &name, const QString &imagePath, const QString &winRate,
                            const QString &games)
{
    auto *content = column();
    QVBoxLayout *layout = columnOf(content);
    layout->setSpacing(zoomedPx(6));
    layout->addWidget(new HeroPortrait(imagePath, kTooltipPortrait), 0, Qt::AlignHCenter);
    layout->addWidget(new DisplayText(name, &AppTextStyles::hoverTooltipTitle, Qt::AlignHCenter, 0));
    // With either number missing the whole line is dropped, so a lone separator or percent sign
    // cannot appear. Meta picks use this by passing two empty strings.
    if (!winRate.isEmpty() && !games.isEmpty()) {
        auto *stats = new QWidget;
        auto *row = new QHBoxLayout(stats);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        row->addWidget(new DisplayText(games, &AppTextStyles::hoverTooltipStats, Qt::AlignLeft, 1));
        row->addWidget(new DisplayText(
            QStringLiteral(" / "),
            [] {
                TextStyle s = AppTextStyles::hoverTooltipStats().withColor(goalHeroStyle().tooltipSeparator);
                s.weight = 700;
                return s;
            },
            Qt::AlignLeft, 1));
        row->addWidget(new DisplayText(winRate + QLatin1Char('%'), &AppTextStyles::hoverTooltipStatsHighlight,
                                       Qt::AlignLeft, 1));
        row->addStretch(1);
        layout->addWidget(stats);
    }
    return content;
}

// The dialog's close control: the close icon in white at 70 %. It takes no keyboard focus.
class HeroDialogClose final : public PressableWidget {
public:
    static constexpr double kSize = 24;

    explicit HeroDialogClose(QWidget *parent)
        : PressableWidget(PressableSurfaceParams{.enabled = false}, parent)
    {
        setObjectName(QStringLiteral("goal-hero-dialog-close"));
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Close"));
        setFixedSize(zoomedPx(kSize), zoomedPx(kSize));
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        painter.setRenderHint(QPainter::Antialiasing, false); // the icon keeps to whole pixels
        SvgIcon::paint(painter, rect, DialogCloseButton::kIconPath, goalHeroStyle().dialogClose);
    }
    void onActivated() override { closeDialogOf(this); }
};

class HeroDialog final : public QWidget {
public:
    HeroDialog(const QString &imagePath, const QString &heroName, bool centred)
    {
        setObjectName(QStringLiteral("goal-hero-dialog"));
        const int margin = qRound(AppDimensions::paddingLgR());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(zoomedPx(12));
        const Qt::Alignment align = centred ? Qt::AlignHCenter : Qt::AlignLeft;
        // The portrait takes its side at the zoom; the dialog's side is in height units.
        const double side = AppDimensions::heroDialogAvatarSize() / UiScale::instance().zoom();
        // For a side of 120 pixels at zoom 1.5 the portrait is given 80, which it scales back to
        // 120.
        layout->addWidget(new HeroPortrait(imagePath, side), 0, align);
        layout->addWidget(new DisplayText(heroName, &AppTextStyles::emptyStateTitle,
                                          centred ? Qt::AlignHCenter : Qt::AlignLeft, 0));
        // Kept out of the layout, so it takes no room from the portrait and the name; resizeEvent
        // places it.
        m_close = new HeroDialogClose(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(goalHeroStyle().dialogBackground));
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Measured from the right edge: at zoom 1 a dialog 300 wide puts the 24-wide button at 300
        // - 19 - 24 = 257. It has to move with every change of width.
        m_close->move(width() - zoomedPx(19) - m_close->width(), zoomedPx(24));
        m_close->raise();
    }

private:
    QWidget *m_close;
};

} // namespace

void showGoalHeroDialog(QWidget *context, const QString &imagePath, const QString &heroName)
{
    // The alignment is chosen once, when the dialog opens: centred on desktop, left-aligned
    // otherwise.
    auto *dialog = new HeroDialog(imagePath, heroName, ResponsiveContext(context).isDesktop());
    DialogRoute::open(context, dialog, {});
}

// ---- tile

GoalHeroTile::GoalHeroTile(const QString &heroIconPath, std::optional<QString> tag, std::function<void()> onTap,
                           QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_iconPath(heroIconPath),
      m_onTap(std::move(onTap)),
      m_portrait(new HeroPortrait(heroIconPath, kPortrait, std::nullopt, Qt::AlignHCenter | Qt::AlignTop, this))
{
    // The portrait covers most of the tile. Letting the mouse through means that hover and clicks
    // reach the tile itself; the tag is treated the same way.
    m_portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (tag) {
        m_tag = new GoalTag(*tag, true, goalHeroTileStyle().tagFill, this);
        m_tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setFocusPolicy(Qt::NoFocus);
    if (!m_onTap)
        unsetCursor(); // the cursor of what lies beneath
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The hint is computed from the zoom, so the parent layout has to ask for it again after a
    // change.
    UiScale::follow(this, [this] { updateGeometry(); });
}

QRgb GoalHeroTile::borderColor() const
{
    const GoalHeroTileStyle &style = goalHeroTileStyle();
    // A tile without an action keeps its normal border under the pointer, so it does not look
    // clickable.
    return isHovered() && m_onTap ? style.borderHovered : style.border;
}

QSize GoalHeroTile::sizeHint() const
{
    // A tag hangs over the top-right corner: room is kept for it above and to the right.
    const int extra = m_tag ? zoomedPx(kTagOverhang) : 0;
    return {zoomedPx(kSize) + extra, zoomedPx(kSize) + extra};
}

void GoalHeroTile::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    const int top = m_tag ? zoomedPx(kTagOverhang) : 0;
    // Rounding could make the border vanish at a small zoom, hence the floor of one pixel.
    const int border = std::max(1, zoomedPx(1));
    m_portrait->setGeometry(border, top + border, zoomedPx(kPortrait), zoomedPx(kPortrait));
    if (m_tag) {
        const QSize hint = m_tag->sizeHint();
        const int frameRight = zoomedPx(kSize);
        // The tag's right edge is pinned to the widget's right edge, frame plus overhang, so a
        // longer text grows to the left over the tile.
        m_tag->setGeometry(frameRight + zoomedPx(kTagOverhang) - hint.width(), 0, hint.width(), hint.height());
        m_tag->raise();
    }
}

void GoalHeroTile::paintContent(QPainter &painter, const QRectF &)
{
    painter.setRenderHint(QPainter::Antialiasing, false); // the hairline keeps to whole pixels
    const int top = m_tag ? zoomedPx(kTagOverhang) : 0;
    // The frame starts below the overhang, at the same offset that resizeEvent uses for the
    // portrait; the two must agree.
    const QRectF frame(0, top, zoomedPx(kSize), zoomedPx(kSize));
    painter.fillRect(frame, QColor::fromRgba(goalHeroTileStyle().fill));
    painter.setPen(QPen(QColor::fromRgba(borderColor()), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel line on pixel centres and keeps it within the frame.
    painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

void GoalHeroTile::onActivated()
{
    // Calling an empty std::function throws, and tiles may be created without an action.
    if (m_onTap)
        m_onTap();
}

void GoalHeroTile::statesChanged(WidgetStates)
{
    update(); // the hairline follows the pointer
}

// ---- focus verdict

GoalFocusVerdict::GoalFocusVerdict(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("goal-focus-verdict"));
    // Dashes are replaced first because that creates sentence ends to split at: "low farm - buy
    // wards" becomes "low farm. Buy wards", then the head "low farm." and the rest "Buy wards".
    const auto [head, rest] = split(goalCopyWithoutDashes(text));
    m_head = head;
    m_rest = rest;
    setAccessibleName(m_rest.isEmpty() ? m_head : m_head + QLatin1Char(' ') + m_rest);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, layouts would not ask heightForWidth and wrapped lines could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The warning bar, a child so that it carries its own name.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("goal-focus-warn-edge"));
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    UiScale::follow(this, [this] { updateGeometry(); });
}

// Cuts after the first stop that is followed by white space. "Aim for 6.5 CS. Then roam" splits
// after "CS.", since the point in 6.5 has no space behind it. A single sentence comes back whole
// with an empty rest.
QPair<QString, QString> GoalFocusVerdict::split(const QString &text)
{
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]\\s+"));
    const QRegularExpressionMatch m = sentenceEnd.match(text);
    if (!m.hasMatch())
        return {text, QString()};
    return {text.left(m.capturedStart() + 1), text.mid(m.capturedEnd())};
}

namespace {

// The paragraph: the head strong, then a space and the rest plain, wrapped at `width`.
struct Paragraph {
    // QTextLayout cannot be copied, so the caller creates the struct and layOut fills it by
    // reference.
    QTextLayout layout;
    double height = 0;
};

// Used by heightForWidth and paintEvent alike, so the measured height and the painted lines come
// from the same wrapping.
void layOut(Paragraph &p, const QString &head, const QString &rest, double width)
{
    const QString text = rest.isEmpty() ? head : head + QLatin1Char(' ') + rest;
    p.layout.setText(text);
    p.layout.setFont(GoalType::body().font());
    QTextCharFormat strong;
    strong.setFont(GoalType::bodyStrong().font());
    // The colour is an optional that is read directly, so both body styles of GoalType must carry
    // one.
    strong.setForeground(QColor::fromRgba(*GoalType::bodyStrong().color));
    QTextCharFormat plain;
    plain.setFont(GoalType::body().font());
    plain.setForeground(QColor::fromRgba(*GoalType::body().color));
    QList<QTextLayout::FormatRange> formats;
    // The ranges must cover the text without a gap. For "Farm more." and "Buy wards" the head
    // takes 0 to 9, and the plain range starts at 10 with length 10, joining space included.
    formats.append({0, static_cast<int>(head.size()), strong});
    if (!rest.isEmpty())
        formats.append({static_cast<int>(head.size()), static_cast<int>(text.size() - head.size()), plain});
    p.layout.setFormats(formats);
    QTextOption option;
    // A word longer than the line is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.layout.setTextOption(option);
    const double lineHeight = GoalType::body().lineHeight();
    double y = 0;
    p.layout.beginLayout();
    for (QTextLine line = p.layout.createLine(); line.isValid(); line = p.layout.createLine()) {
        // A line needs its width before its height is known and before the next one is created.
        // The floor of 1 also covers widgets narrower than the bar and its gap.
        line.setLineWidth(std::max(1.0, width));
        // Centres the line in a fixed step. With a step of 24 and a natural height of 18, the
        // lines start at 3 and 27, and two lines make a height of 48.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    p.layout.endLayout();
    p.height = y;
}

} // namespace

QSize GoalFocusVerdict::sizeHint() const
{
    // Only a starting width for layouts that ask without one; at any other width heightForWidth
    // gives the matching height.
    const int width = 480;
    return {width, heightForWidth(width)};
}

int GoalFocusVerdict::heightForWidth(int width) const
{
    Paragraph p;
    // The bar and its gap are taken off first, just as paintEvent does, or the text would wrap
    // differently when drawn.
    layOut(p, m_head, m_rest, width - zoomed(kBarWidth + kBarGap));
    return static_cast<int>(std::ceil(p.height));
}

void GoalFocusVerdict::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = zoomed(kBarWidth + kBarGap);
    Paragraph p;
    layOut(p, m_head, m_rest, width() - left);
    QWidget *bar = findChild<QWidget *>(QStringLiteral("goal-focus-warn-edge"), Qt::FindDirectChildrenOnly);
    // Setting a child's geometry can cause another paint, so it happens only when the values
    // differ; otherwise painting could keep triggering itself. The child just carries name and
    // position, while the visible bar is drawn below.
    if (bar && bar->geometry() != QRect(0, 0, zoomedPx(kBarWidth), qCeil(p.height)))
        bar->setGeometry(0, 0, zoomedPx(kBarWidth), qCeil(p.height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(goalFocusVerdictStyle().bar));
    painter.drawRoundedRect(QRectF(0, 0, zoomed(kBarWidth), p.height), zoomed(2), zoomed(2));
    p.layout.draw(&painter, QPointF(left, 0));
}

// ---- card

GoalSettingCard::GoalSettingCard(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("goal-setting-card"));
    const int pad = zoomedPx(kPadding);
    m_column->setContentsMargins(pad, pad, pad, pad);
    m_column->setSpacing(0);
    if (m_options.title)
        m_column->addWidget(m_options.title);

    if (showsComfortHeroes(m_options.totalMatchesAvailable, m_options.heroes.size())) {
        m_column->addSpacing(zoomedPx(kSectionGap));
        m_comfort = buildComfortHeroes();
        m_column->addWidget(wrap(m_comfort, m_options.comfortHeroesKey));
        // Suggestions need played heroes to start from; without any, the section shows its
        // fallback or a message instead.
        if (!m_options.heroes.isEmpty())
            m_column->addWidget(buildTryNext());
    }

    m_column->addSpacing(zoomedPx(kSectionGap));
    // This widget and its anchor stay for the life of the card. Rebuilding replaces only what is
    // inside, so the section keeps its place in the column.
    m_metaSection = column();
    m_metaColumn = columnOf(m_metaSection);
    m_column->addWidget(wrap(m_metaSection, m_options.metaPicksKey));
    rebuildMetaSection();
    // The notifier only says that something changed and the source supplies the new data, so one
    // without the other is of no use.
    if (m_options.metaNotifier && m_options.metaSource) {
        // With the card as context object, the connection ends when the card is destroyed.
        connect(m_options.metaNotifier, &ChangeNotifier::changed, this, [this] {
            m_options.meta = m_options.metaSource();
            rebuildMetaSection();
        });
    }

    m_column->addSpacing(zoomedPx(kSectionGap));
    m_areas = buildAreas();
    m_column->addWidget(wrap(m_areas, m_options.areasToFocusKey));
    // Takes up spare height, so the sections stay together at the top.
    m_column->addStretch(1);
}

GoalSettingCard::~GoalSettingCard() = default;

// With heroes present it takes at least 6 matches: 5 matches and 2 heroes hide the section, 6 show
// it. Without heroes it appears at any count, to hold the fallback or the message.
bool GoalSettingCard::showsComfortHeroes(int totalMatchesAvailable, qsizetype heroCount)
{
    return totalMatchesAvailable > 5 || heroCount == 0;
}

QStringList GoalSettingCard::comfortFallback(const QList<RoleHeroStatsModel> &heroes,
                                             const std::optional<MetaDataModel> &meta, const QString &role)
{
    // Played heroes rule out the fallback, and without meta data or a role there is nothing to
    // look up. At most the first three ids are returned, fewer if the list is shorter.
    if (!heroes.isEmpty() || !meta || role.isEmpty())
        return {};
    return meta->metaHeroes.value(role).mid(0, 3);
}

QStringList GoalSettingCard::metaHeroIds(const std::optional<MetaDataModel> &meta, const QString &role)
{
    if (!meta)
        return {};
    const std::optional<QString> key = roleKeyOf(role);
    // A role without a key gives an empty list, which the meta section shows as a message.
    return key ? meta->metaHeroes.value(*key) : QStringList();
}

QString GoalSettingCard::winRateTag(double winRate)
{
    // Rounds to a whole number, halves upwards for positive rates: 52.5 becomes "53%" and 49.4
    // becomes "49%".
    return QString::number(std::lround(winRate)) + QLatin1Char('%');
}

QString GoalSettingCard::shortestNumber(double value)
{
    // Writes as few digits as still identify the value, so 52.5 stays "52.5". The C locale keeps
    // the decimal point a dot whatever the user's language.
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// The key goes on an extra parent because a section may already have an object name of its own. An
// empty key adds no widget.
QWidget *GoalSettingCard::wrap(QWidget *section, const QString &key)
{
    if (key.isEmpty())
        return section;
    auto *anchor = column();
    anchor->setObjectName(key);
    columnOf(anchor)->addWidget(section);
    return anchor;
}

void GoalSettingCard::log(const QString &name, const QVariantMap &parameters) const
{
    if (m_options.logEvent)
        m_options.logEvent(name, parameters);
}

// The host's handler replaces the built-in dialog completely; the two never both run.
void GoalSettingCard::openHero(const QString &imagePath, const QString &name)
{
    if (m_options.openHero)
        m_options.openHero(this, imagePath, name);
    else
        showGoalHeroDialog(this, imagePath, name);
}

void GoalSettingCard::heroTapped(qint64 heroId, const QString &name, const QString &iconPath)
{
    Q_UNUSED(heroId);
    // Logged before opening, so the event is out before the host's handler or the dialog takes
    // over.
    log(QStringLiteral("b_hport_gsetting"), {{QStringLiteral("hero_name"), name}});
    openHero(iconPath.isEmpty() ? kFallbackImage : iconPath, name);
}

// Ends in one of three ways: dimmed meta heroes when none were played but the role has some, a
// plain message when there is neither, or else tiles for the played heroes.
QWidget *GoalSettingCard::buildComfortHeroes()
{
    QWidget *section = column();
    section->setObjectName(QStringLiteral("goal-comfort-heroes"));
    QVBoxLayout *layout = columnOf(section);
    layout->setSpacing(zoomedPx(12));

    const QStringList fallback = comfortFallback(m_options.heroes, m_options.meta, m_options.role);
    // Decides both the heading and the branch below, so the two cannot disagree.
    const bool metaFallback = m_options.heroes.isEmpty() && !fallback.isEmpty();
    layout->addWidget(
        new GoalEyebrow(metaFallback ? QStringLiteral("Meta picks for this role") : QStringLiteral("Comfort heroes")));

    if (metaFallback) {
        QList<QWidget *> tiles;
        // Created without tag or action, and not wrapped in a hover container.
        for (const QString &id : fallback)
            tiles.append(new GoalHeroTile(iconPathOf(id.toLongLong()), std::nullopt, {}));
        QWidget *row = tileRow(tiles);
        row->setObjectName(QStringLiteral("goal-comfort-fallback"));
        // Dimmed and inert: no hover cards, no clicks.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(kDimmed);
        // The row takes ownership of the effect, which applies to all its tiles at once.
        row->setGraphicsEffect(dim);
        layout->addWidget(row);
        return section;
    }
    if (m_options.heroes.isEmpty()) {
        layout->addWidget(smallLine(QStringLiteral("No heroes played in this role")));
        return section;
    }

    QList<QWidget *> tiles;
    // Shows the first three in the order given; nothing is sorted here.
    for (const RoleHeroStatsModel &hero : m_options.heroes.mid(0, 3)) {
        const QString icon = iconPathOf(hero.heroId);
        const QString name = heroNameOf(hero.heroId);
        const qint64 id = hero.heroId;
        // The values are captured by copy because the hero reference ends with the loop, while the
        // tap comes later.
        auto *tile = new GoalHeroTile(icon, winRateTag(hero.winRate), [this, id, name, icon] { heroTapped(id, name, icon); });
        // The tile shows the rounded rate and the hover card the exact one: 52.5 reads "53%" on
        // the tag and "52.5%" here.
        QWidget *tooltip = heroTooltipContent(name, icon.isEmpty() ? kTooltipFallbackImage : icon,
                                              shortestNumber(hero.winRate),
                                              QString::number(hero.gamesPlayed) + QLatin1Char('M'));
        tiles.append(new CustomHoverContainer(tile, tooltip));
    }
    layout->addWidget(tileRow(tiles));
    return section;
}

QWidget *GoalSettingCard::buildTryNext()
{
    const std::optional<QString> key = roleKeyOf(m_options.role);
    // An empty widget keeps the caller simple, as it always gets something to add; m_tryNext is
    // not set in this case.
    if (!key)
        return new QWidget; // the row needs a role key; nothing is reported
    TryNextRow::Options options;
    options.role = *key;
    // The row receives the whole hero list, not just the three shown as tiles.
    options.heroes = m_options.heroes;
    options.loader = m_options.tryNextLoader;
    options.logEvent = m_options.logEvent;
    options.topSpacing = 16;
    // Goes straight to openHero instead of heroTapped, so the card logs no tap of its own here;
    // the row was given logEvent itself.
    options.onHeroTap = [this](QWidget *, qint64 heroId, const QString &name) {
        const QString icon = iconPathOf(heroId);
        openHero(icon.isEmpty() ? kFallbackImage : icon, name);
    };
    m_tryNext = new TryNextRow(std::move(options), this);
    return m_tryNext;
}

void GoalSettingCard::rebuildMetaSection()
{
    // Called from the notifier, never from inside one of the section's own widgets.
    while (QLayoutItem *item = m_metaColumn->takeAt(0)) {
        // Taking an item out of a layout deletes neither the item nor its widget, so both are
        // deleted here. For a spacing the widget is null, which delete accepts.
        delete item->widget();
        delete item;
    }
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(zoomedPx(8));
    headerRow->addWidget(new GoalEyebrow(QStringLiteral("Meta pick")), 0);
    headerRow->addWidget(new GoalTag(QStringLiteral("Recommended")), 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_metaColumn->addWidget(header);
    m_metaColumn->addSpacing(zoomedPx(12));

    const QStringList ids = metaHeroIds(m_options.meta, m_options.role);
    if (ids.isEmpty()) {
        m_metaColumn->addWidget(smallLine(QStringLiteral("No meta recommendations available")));
    } else {
        QList<QWidget *> tiles;
        for (const QString &text : ids) {
            bool ok = false;
            const qint64 id = text.trimmed().toLongLong(&ok);
            // Surrounding spaces are trimmed, so " 14 " gives 14. Text that is not a number
            // becomes 0 and still gets a tile with the fallback name or icon if the lookup finds
            // none.
            const qint64 heroId = ok ? id : 0;
            const QString icon = iconPathOf(heroId);
            const QString name = heroNameOf(heroId);
            auto *tile = new GoalHeroTile(icon, std::nullopt, [this, heroId, name, icon] { heroTapped(heroId, name, icon); });
            QWidget *tooltip = heroTooltipContent(name, icon.isEmpty() ? kFallbackImage : icon, QString(), QString());
            tiles.append(new CustomHoverContainer(tile, tooltip, kMetaHoverWidth));
        }
        QWidget *row = tileRow(tiles);
        row->setObjectName(QStringLiteral("goal-meta-picks-row"));
        m_metaColumn->addWidget(row);
    }
    // Called on each rebuild, since the ids may arrive only with a later notification.
    logMetaIfNeeded(ids);
}

void GoalSettingCard::logMetaIfNeeded(const QStringList &ids)
{
    // Reports once per card. An empty list leaves the flag unset, so the first list with heroes is
    // still logged when the data comes late.
    if (m_metaLogged || ids.isEmpty())
        return;
    m_metaLogged = true;
    log(QStringLiteral("data_recherolist"),
        {{QStringLiteral("role"), m_options.role}, {QStringLiteral("hero_ids"), ids.join(QLatin1Char(','))}});
}

QWidget *GoalSettingCard::buildAreas()
{
    QWidget *section = column();
    section->setObjectName(QStringLiteral("goal-areas-to-focus"));
    QVBoxLayout *layout = columnOf(section);
    layout->addWidget(new DisplayText(QStringLiteral("Areas to focus on"), &DsType::title, Qt::AlignLeft, 0));
    layout->addSpacing(zoomedPx(16));
    // While loading, any areas already in the options are left out.
    if (m_options.isLoadingAreas) {
        layout->addWidget(smallLine(QStringLiteral("Loading...")));
        return section;
    }
    QStringList items;
    // Metric identifiers are replaced before the verdict is built, because that is where the text
    // is split and its spaced dashes turned into stops.
    for (const QString &area : m_options.focusAreas)
        items.append(humaniseMetricIdentifiers(area));
    // The notice goes through the same verdict widget, so verdicts() returns one entry even when
    // there are no areas.
    if (items.isEmpty())
        items.append(QStringLiteral("No focus areas available"));
    for (const QString &item : items) {
        layout->addWidget(new GoalFocusVerdict(item));
        layout->addSpacing(zoomedPx(16));
    }
    return section;
}

QList<GoalHeroTile *> GoalSettingCard::comfortTiles() const
{
    // The section may not have been built, hence the null check. The search must be recursive, as
    // the tiles sit inside a scroll area and usually a hover container; dimmed fallback tiles are
    // included.
    return m_comfort ? m_comfort->findChildren<GoalHeroTile *>() : QList<GoalHeroTile *>();
}

QList<GoalHeroTile *> GoalSettingCard::metaTiles() const
{
    // These pointers last only until the next meta rebuild, which deletes the tiles; fetch them
    // again after a notification.
    return m_metaSection->findChildren<GoalHeroTile *>();
}

QList<GoalFocusVerdict *> GoalSettingCard::verdicts() const
{
    // Empty while the areas are loading, because that state adds only a plain line of text.
    return m_areas->findChildren<GoalFocusVerdict *>();
}

void GoalSettingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Scroll areas and strips in the sections do not fill their own background, so this colour
    // shows behind the tiles.
    painter.fillRect(rect(), QColor::fromRgba(goalCardStyle().background));
}

} // namespace kestrevan
