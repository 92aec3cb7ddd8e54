/*
 * Shows what keeps the match analysis locked and the actions that lead out of it. The options and
 * two pieces of the card's own state, the chosen role and the modes toggle, decide the content; a
 * change to any of them makes rebuild() create the whole text column anew and swap it into the
 * frame. The lock tile and the refresh action are made once, and the refresh action is moved from
 * the old column to the new one. Taps on chips and pills run callbacks that either change that
 * state and rebuild, or call out to the screen.
 */
#include "presentation/widgets/shell/locked_cta_card.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/locked_cta_style.h"
#include "core/theme/shell_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "data/models/coach_roles.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/shell/refresh_profile_action.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

const LockedCtaStyle &st()
{
    return lockedCtaStyle();
}

// Design lengths at zoom 1.
constexpr double kPillRadius = 6;
constexpr QMarginsF kPillPadding{16, 8, 16, 8};
constexpr QMarginsF kChipPadding{12, 6, 12, 6};
constexpr double kTile = 44;
constexpr double kTileIcon = 22;
constexpr double kTileRadius = 8;
constexpr double kFrameRadius = 2;
constexpr double kEdgeBar = 3;
constexpr int kPadding = 20;
constexpr int kTileGap = 16;

const QString kLockIcon = QStringLiteral(":/assets/icons/lock-outline.svg");

// The size of a chip or pill: its text plus zoomed padding, rounded up so that the text is not
// cut. At zoom 1 a text 60.2 wide with 12 on either side needs 84.2 and gets 85.
QSize paddedTextSize(const TextStyle &style, const QString &text, const QMarginsF &padding)
{
    const QSizeF textSize = TextPainter::size(style, text);
    const QMarginsF pad = zoomed(padding);
    return QSize(qCeil(textSize.width() + pad.left() + pad.right()), qCeil(textSize.height() + pad.top() + pad.bottom()));
}

TextStyle pillStyle(bool primary)
{
    TextStyle style = AppTextStyles::sessionHeadingSubTitle();
    style.weight = 600;
    return style.withColor(primary ? lockedPillStyle().primaryText : lockedPillStyle().secondaryText);
}

// The weight depends on the selection, so a label can differ in width between the two states.
// Measuring and painting must therefore both use the style for the same state.
TextStyle chipStyle(bool selected)
{
    const LockedRoleChipStyle &chip = lockedRoleChipStyle();
    TextStyle style = AppTextStyles::sessionHeadingSubTitle();
    style.weight = selected ? 600 : 500;
    return style.withColor(selected ? chip.selectedText : chip.text);
}

// Rounded box with a 1 px border and a label centred in it.
void paintLabelBox(QPainter &painter, const QRectF &rect, QRgb fill, QRgb border, double borderWidth,
                   const QString &label, const TextStyle &style)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the border to keep the stroke
    // inside the widget: 0.75 for a 1.5 border. The label is centred in the full rect, so the
    // border width does not shift it.
    const double inset = borderWidth / 2;
    const QRectF box = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(QColor::fromRgba(border), borderWidth));
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(box, zoomed(kPillRadius), zoomed(kPillRadius));
    TextPainter::draw(painter, rect, Qt::AlignCenter, label, style);
}

// A tap target without focus or hover: it acts when a left press is released over it.
void acceptTaps(PressableWidget *target)
{
    target->setFocusPolicy(Qt::NoFocus);
    target->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The target is the connection's context, so the connection ends with it. Both calls are
    // needed: the size hint and the painted content depend on the units.
    QObject::connect(&UiScale::instance(), &UiScale::unitsChanged, target, [target] {
        target->updateGeometry();
        target->update();
    });
}

// A chip's selection is fixed when it is built. Choosing another role does not alter the chips;
// the card's rebuild replaces them all.
class RoleChip final : public PressableWidget {
public:
    RoleChip(QString role, bool selected, std::function<void()> onTap, QWidget *parent)
        : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_role(std::move(role)),
          m_selected(selected), m_onTap(std::move(onTap))
    {
        acceptTaps(this);
        // The label is painted rather than held by a child widget, so assistive tools need it as
        // the accessible name.
        setAccessibleName(m_role);
    }

    QSize sizeHint() const override { return paddedTextSize(chipStyle(m_selected), m_role, kChipPadding); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        const LockedRoleChipStyle &chip = lockedRoleChipStyle();
        if (m_selected)
            paintLabelBox(painter, rect, chip.selectedFill, chip.selectedBorder, 1.5, m_role,
                          chipStyle(true));
        else
            paintLabelBox(painter, rect, chip.fill, chip.border, 1, m_role, chipStyle(false));
    }
    void onActivated() override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    QString m_role;
    bool m_selected;
    std::function<void()> m_onTap;
};

// The 44 px tile with the lock, in the card's blue on a tint of it.
class LockTile final : public QWidget {
public:
    explicit LockTile(QWidget *parent) : QWidget(parent)
    {
        // A fixed size does not follow the zoom by itself, so the handler below sets it again when
        // the units change.
        setFixedSize(zoomedPx(kTile), zoomedPx(kTile));
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
            setFixedSize(zoomedPx(kTile), zoomedPx(kTile));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(st().tint));
        painter.drawRoundedRect(rect(), zoomed(kTileRadius), zoomed(kTileRadius));
        const double icon = zoomed(kTileIcon);
        // Centres the icon in the tile: at zoom 1 the offset is (44 − 22) / 2 = 11 on both axes.
        SvgIcon::paint(painter, QRectF(QPointF((width() - icon) / 2, (height() - icon) / 2), QSizeF(icon, icon)),
                       kLockIcon, st().blue);
    }
};

} // namespace

// --- LockedPill ------------------------------------------------------------------------------------

LockedPill::LockedPill(QString label, std::function<void()> onTap, bool primary, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_label(std::move(label)),
      m_onTap(std::move(onTap)), m_primary(primary)
{
    acceptTaps(this);
    setAccessibleName(m_label);
}

QSize LockedPill::sizeHint() const
{
    return paddedTextSize(pillStyle(m_primary), m_label, kPillPadding);
}

void LockedPill::paintContent(QPainter &painter, const QRectF &rect)
{
    const LockedPillStyle &pill = lockedPillStyle();
    const QRgb fill = m_primary ? pill.primaryFill : pill.secondaryFill;
    paintLabelBox(painter, rect, fill, pill.border, 1, m_label, pillStyle(m_primary));
}

void LockedPill::onActivated()
{
    // A pill may be built without a callback; a tap on it then does nothing.
    if (m_onTap)
        m_onTap();
}

// --- RolePickerRow ---------------------------------------------------------------------------------

const QStringList &RolePickerRow::roles()
{
    // Built once, on the first call, so the returned reference stays valid and the order is that
    // of coach_roles::all().
    static const QStringList kRoles = [] {
        QStringList labels;
        for (CoachRole role : coach_roles::all())
            labels.append(coach_roles::label(role));
        return labels;
    }();
    return kRoles;
}

RolePickerRow::RolePickerRow(QString selected, std::function<void(const QString &)> onSelected, QWidget *parent)
    : QWidget(parent), m_selected(std::move(selected))
{
    auto *layout = new WrapLayout(8, 8, this);
    for (const QString &role : roles()) {
        // Each chip keeps its own copy of the callback and calls it unchecked, so `onSelected`
        // must not be empty. If `selected` matches no label, no chip is highlighted.
        auto *chip = new RoleChip(role, role == m_selected, [onSelected, role] { onSelected(role); }, this);
        // The role label doubles as the object name, by which chip() finds the widget.
        chip->setObjectName(role);
        layout->addWidget(chip);
    }
}

QWidget *RolePickerRow::chip(const QString &role) const
{
    // Gives null when no chip carries that label.
    return findChild<QWidget *>(role, Qt::FindDirectChildrenOnly);
}

// --- LockedCtaCard ---------------------------------------------------------------------------------

LockedCtaCard::LockedCtaCard(LockedCtaCardOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_frame(new QHBoxLayout(this)),
      m_refresh(new RefreshProfileAction({}, this))
{
    // The left margin also covers the stripe that paintEvent() draws: 20 + 3 = 23 at zoom 1, which
    // leaves the full 20 between stripe and tile.
    setZoomedMargins(m_frame, QMargins(kPadding + int(kEdgeBar), kPadding, kPadding, kPadding));
    m_frame->setSpacing(0);
    m_frame->addWidget(new LockTile(this), 0, Qt::AlignTop);
    addZoomedSpacing(m_frame, kTileGap);
    // Runs last because the first rebuild appends the text column after the tile and gap, and
    // already uses the refresh action.
    rebuild();
}

LockedCtaCard::~LockedCtaCard() = default;

void LockedCtaCard::setOptions(LockedCtaCardOptions options)
{
    m_options = std::move(options);
    rebuild();
}

void LockedCtaCard::addText(const QString &text, std::function<TextStyle()> style)
{
    // Appends to the current column, so the order of calls in rebuild() is the order on screen. It
    // needs the m_body and m_content that rebuild() has just made.
    auto *line = new StyledText(text, {}, m_body);
    // Hands over the function rather than a finished style, so the style can be worked out again
    // later.
    line->followStyle(std::move(style));
    m_content->addWidget(line);
}

void LockedCtaCard::addSpacing(int designPixels)
{
    addZoomedSpacing(m_content, designPixels);
}

// Builds a complete new column beside the old one and exchanges them at the end. It also runs from
// taps on widgets inside the old column, so nothing here may delete that column directly.
void LockedCtaCard::rebuild()
{
    // The refresh action outlives the rebuild: its ticker keeps counting.
    m_refresh->setParent(this);
    // Null on the first run, which the end of this method uses to tell adding from replacing.
    QPointer<QWidget> old = m_body;
    m_body = new QWidget(this);
    m_content = new QVBoxLayout(m_body);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    // The old column lives on until the event loop deletes it, so these guarded pointers would not
    // clear themselves in time and would still show the old parts.
    m_picker = nullptr;
    m_actionRow = nullptr;
    const bool locked = isPrivate();
    // Three cases follow: status 15 is locked, even with a launch callback; another status with
    // the callback is launchable; another status without it offers neither picker nor launch pill.
    const bool launchable = canLaunch();

    addText(locked ? QStringLiteral("Unlock your post-game analysis") : QStringLiteral("Play to unlock match analysis"),
            [] { return AppTextStyles::summaryCardTitle(); });
    addSpacing(6);
    addText(locked ? QStringLiteral("Enable \"Expose Public Match Data\" in Dota 2 → Settings → Social, then refresh "
                                    "your profile.")
                   : QStringLiteral("We coach you live during the match. Pick your role and launch — we'll do the rest."),
            [] { return AppTextStyles::sessionHeadingSubTitle(); });

    if (!locked && m_showModes) {
        addSpacing(10);
        addText(QStringLiteral("Supported: All Pick · Ranked All Pick · Turbo"),
                [] { return AppTextStyles::attributionText().withColor(st().blueText); });
        addSpacing(2);
        addText(QStringLiteral("Not supported: Captain's Mode, Random Draft, Ability Draft, event modes."),
                [] { return AppTextStyles::attributionText(); });
    }

    if (launchable) {
        addSpacing(14);
        addText(QStringLiteral("What role will you play?"),
                [] { return AppTextStyles::sessionHeadingSubTitle().withColor(st().muted); });
        addSpacing(8);
        m_picker = new RolePickerRow(
            m_role,
            [this](const QString &role) {
                // `role` refers to a string held by the tapped chip. It stays valid through the
                // rebuild because the old column is deleted later.
                m_role = role;
                rebuild();
            },
            m_body);
        m_content->addWidget(m_picker);
    }

    addSpacing(16);
    auto *row = new QWidget(m_body);
    auto *rowLayout = new WrapLayout(12, 8, row);
    m_actionRow = row;
    RefreshProfileActionOptions refresh{
        .onRefresh = m_options.onRefresh,
        .hint = locked ? QStringLiteral("Made your Dota profile public? Refresh to check again.")
                       : QStringLiteral("Played an eligible match? Refresh to check again."),
        .availableAt = m_options.refreshAvailableAt,
        .isChecking = m_options.isChecking,
        .hasFailed = m_options.hasFailed,
        .isPrimary = locked || !launchable,
    };
    // The refresh action is primary when no launch pill is offered, so the card has one primary
    // action in each case.
    m_refresh->setOptions(std::move(refresh));

    if (locked) {
        // In the locked case refreshing is the main way on, so it leads the action row; otherwise
        // it goes below the row, further down.
        m_refresh->setParent(row);
        rowLayout->addWidget(m_refresh);
        // Where it should lead (the game's or Steam's settings) is not settled, so it does nothing yet.
        rowLayout->addWidget(new LockedPill(QStringLiteral("Open Steam Settings"), {}, false, row));
    } else {
        if (launchable)
            rowLayout->addWidget(new LockedPill(
                QStringLiteral("Launch Coached Session →"),
                [this] {
                    // Not awaited: the card shows no progress of its own.
                    const auto launch = m_options.onLaunchCoachedSession;
                    // The callable was copied first, so it survives a setOptions() made during its
                    // own call, which would replace m_options. The role is read at tap time.
                    if (launch)
                        launch(m_role);
                },
                true, row));
        rowLayout->addWidget(new LockedPill(
            m_showModes ? QStringLiteral("Hide supported modes") : QStringLiteral("View supported modes"),
            [this] {
                // The rebuild adds or drops the two lines on modes and also swaps this pill's
                // label.
                m_showModes = !m_showModes;
                rebuild();
            },
            false, row));
    }
    m_content->addWidget(row);

    if (!locked) {
        addSpacing(12);
        // Adding it to the layout also makes the new column its parent, which takes it away from
        // the card itself.
        m_content->addWidget(m_refresh);
    }
    // Qt hides a widget when its parent changes, so the refresh action must be shown again after
    // each move.
    m_refresh->show();

    // Replacing the widget keeps the column's place and stretch from the first build.
    if (old) {
        delete m_frame->replaceWidget(old, m_body); // the old item is ours to free
        // Deletion waits for the event loop; without hiding, the old column could still be seen
        // over the new one until then.
        old->hide();
        old->deleteLater(); // a tap may be rebuilding the card from inside it
    } else {
        // First build only: the stretch gives the column the width that the tile and the gap
        // leave.
        m_frame->addWidget(m_body, 1);
    }
    m_body->show();
    updateGeometry();
}

QStringList LockedCtaCard::texts() const
{
    QStringList out;
    for (int i = 0; i < m_content->count(); ++i)
        if (auto *text = qobject_cast<StyledText *>(m_content->itemAt(i)->widget()))
            out.append(text->text());
    return out; // the refresh action's help line is its own
}

QList<LockedPill *> LockedCtaCard::pills() const
{
    // Lists only the row's own children, in the order rebuild() made them: with a launch on offer,
    // the launch pill and then the modes pill.
    return m_actionRow ? m_actionRow->findChildren<LockedPill *>(QString(), Qt::FindDirectChildrenOnly)
                       : QList<LockedPill *>();
}

bool LockedCtaCard::refreshInActionRow() const
{
    // The parent is enough to tell, since rebuild() puts the action either in the row or in the
    // column itself.
    return m_actionRow && m_refresh->parentWidget() == m_actionRow;
}

void LockedCtaCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a 1 px line falls on whole pixels: a card 300 wide is outlined from 0.5 to
    // 299.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = zoomed(kFrameRadius);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);

    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor::fromRgba(st().gradientTop));
    fill.setColorAt(1, QColor::fromRgba(st().gradientBottom));
    painter.fillPath(outline, fill);
    painter.save();
    // Makes the stripe follow the rounded corners. The clip is lifted before the outline is drawn,
    // since it would cut off the outer half of that line.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(box.left(), box.top(), zoomed(kEdgeBar), box.height()), QColor::fromRgba(st().blue));
    painter.restore();
    painter.setPen(QPen(QColor::fromRgba(st().line), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

} // namespace kestrevan
