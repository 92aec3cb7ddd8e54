/*
 * Builds the account menu and carries one choice back to the app bar. The button lays a route over
 * the window, and the route owns a panel with one row for each entry. An activated row climbs its
 * parents to the route and closes it with the entry's id; once the fade out has ended, the route
 * emits that id and deletes itself, and the button passes a non-empty id to its callback. One
 * animation value drives both the panel's opacity and its position. The log-out dialog at the end
 * stands apart from this path and is opened by its own function.
 */
#include "presentation/widgets/shell/profile_menu.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/shell_styles.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/focus_highlight.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/shell/profile_views.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

constexpr int kHeaderPadding = 16;
constexpr int kHeaderGap = 12;
constexpr int kRowsPadding = 4;

// Size and line box in logical pixels, as the design gives them.
TextStyle menuText(const QString &family, double size, double lineBox, int weight)
{
    TextStyle style;
    style.family = family;
    style.size = size;
    // The style's height is a multiple of the font size, so the design's line box is divided by
    // it: 19 / 16 gives 1.1875 for the name.
    style.height = lineBox / size;
    style.weight = weight;
    return style;
}

TextStyle menuNameStyle()
{
    return menuText(fonts::kRajdhani, 16, 19, 600).withColor(profileMenuStyle().name);
}

TextStyle rankStyle()
{
    return menuText(fonts::kGeist, 11, 16, 400).withColor(profileMenuStyle().rank);
}

TextStyle rowStyle()
{
    return menuText(fonts::kGeist, 13, 20, 400);
}

PressableSurfaceParams inertMenuSurface()
{
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

} // namespace

// The ids are what the button's callback receives, and they also form the rows' object names, such
// as "profileMenu.entry.logout". The labels are only for display, so they can change without
// touching the callers.
QList<ProfileMenuEntry> appBarProfileMenuEntries()
{
    return {{QStringLiteral("profile"), QStringLiteral("My profile"), false},
            {QStringLiteral("logout"), QStringLiteral("Log out"), true}};
}

// ---- button ----

ProfileMenuButton::ProfileMenuButton(QWidget *row, AvatarFactory avatar, QList<ProfileMenuEntry> entries,
                                     ProfileProvider *profile, std::function<void(const QString &)> onSelected,
                                     QWidget *parent)
    : PressableWidget(inertMenuSurface(), parent), m_row(row), m_avatar(std::move(avatar)), m_entries(std::move(entries)),
      m_profile(profile), m_onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("profileMenu.button"));
    setAccessibleName(QStringLiteral("Profile menu"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the row to the layout makes the button its parent, and so its owner.
    layout->addWidget(m_row);
    // Clicks on the row's parts are the button's.
    for (QWidget *child : m_row->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The attribute covers a widget's whole subtree, so parts added to the row later let the mouse
    // through as well.
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// With the fixed size policy the button is as large as the row asks to be, and open() uses that
// same rectangle as the menu's anchor.
QSize ProfileMenuButton::sizeHint() const
{
    return m_row->sizeHint();
}

// Draws nothing: the row is a child widget and paints itself.
void ProfileMenuButton::paintContent(QPainter &, const QRectF &) {}

// m_route doubles as the "already open" flag. It turns null only when the route is destroyed, so a
// second activation does nothing, even during the closing fade.
void ProfileMenuButton::open()
{
    QWidget *top = window();
    if (m_route || !top)
        return;
    // The route is a child of the window and starts at its origin, so the anchor has to be in
    // window coordinates.
    const QRect anchor(mapTo(top, QPoint(0, 0)), size());
    // The panel is made anew for each opening because the route owns it and takes it along when it
    // goes. That is why the avatar comes from a factory and not as a finished widget.
    auto *panel = new ProfileMenuPanel(m_avatar ? m_avatar() : nullptr, m_entries, m_profile);
    m_route = new ProfileMenuRoute(top, anchor, panel);
    QPointer<ProfileMenuButton> self(this);
    connect(m_route, &ProfileMenuRoute::finished, this, [self](const QString &id) {
        // An empty id means the menu was dismissed without a choice, so the callback stays silent.
        if (!self || id.isEmpty() || !self->m_onSelected)
            return;
        self->m_onSelected(id);
    });
}

// ---- route ----

ProfileMenuRoute::ProfileMenuRoute(QWidget *window, QRect anchor, QWidget *panel)
    : QWidget(window), m_anchor(anchor), m_panel(panel), m_t([this] {
          if (m_fade)
              m_fade->setOpacity(m_t.value());
          place();
      })
{
    setObjectName(QStringLiteral("profileMenu.route"));
    setAccessibleName(QStringLiteral("Dismiss"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // From here on the panel lives and dies with the route.
    m_panel->setParent(this);
    m_fade = new QGraphicsOpacityEffect(m_panel);
    m_fade->setOpacity(0);
    m_panel->setGraphicsEffect(m_fade);
    // Read before the first place(), which uses it to decide whether the panel is shifted.
    m_reduced = MotionEnvironment::reduced(this);
    setGeometry(window->rect());
    // No layout manages the route, so it watches the window's resize events to go on covering it.
    window->installEventFilter(this);
    place();
    show();
    raise();
    m_panel->show();
    // The route itself takes the focus, not a row, so no row looks chosen when the menu opens. The
    // first arrow key then arrives in keyPressEvent() below.
    setFocus(Qt::PopupFocusReason);
    m_t.start(0.0, 1.0, kOpenDuration, Easing::cubicBezier(0.22, 1.0, 0.36, 1.0));
}

// Lines up the right edges of panel and button. In a window 1000 wide, a button at x 800 and 160
// wide leaves an inset of 40, so a panel 240 wide starts at 1000 - 40 - 240 = 720 and ends at 960,
// like the button. The anchor is not measured again after a resize: at a width of 900 the inset
// would be -60, the clamp makes it 0, and the panel ends at the window's edge.
QRect ProfileMenuRoute::panelTarget() const
{
    const QSize size = m_panel->sizeHint();
    const int rightInset = std::clamp(width() - (m_anchor.x() + m_anchor.width()), 0, width());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A button at y 10 and 40
    // high has its bottom at 49, and the panel starts at 58.
    return {width() - rightInset - size.width(), m_anchor.bottom() + 1 + kGap, size.width(), size.height()};
}

// Runs on every step of the animation and after a resize. At progress 0.25 the panel stands 0.75 ×
// 8 = 6 px below its target. With reduced motion it stays on the target and only the opacity
// changes.
void ProfileMenuRoute::place()
{
    QRect target = panelTarget();
    if (!m_reduced)
        target.translate(0, qRound((1.0 - m_t.value()) * kRise));
    m_panel->setGeometry(target);
}

void ProfileMenuRoute::close(const QString &id)
{
    // The first call decides the result: a row clicked while the menu is already fading out cannot
    // replace the id.
    if (m_closing)
        return;
    m_closing = true;
    QPointer<ProfileMenuRoute> self(this);
    // Starts from the current progress, so Escape pressed at 0.4 fades from 0.4 to 0 without first
    // jumping to full opacity.
    m_t.start(m_t.value(), 0.0, kCloseDuration, Easing::cubicBezier(0.42, 0.0, 1.0, 1.0), [self, id] {
        // Acted on after the route has gone, on the next turn of the event loop.
        QTimer::singleShot(0, self, [self, id] {
            if (!self)
                return;
            // Hidden before the signal, so whatever a listener opens does not appear under the
            // menu. The route still exists while the listeners run, so the button's open() does
            // nothing until the deferred deletion has happened.
            self->hide();
            emit self->finished(id);
            self->deleteLater();
        });
    });
}

void ProfileMenuRoute::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
    // A press on the panel's own surface, such as its header, is ignored there and climbs to the
    // route. Accepting it here keeps it from reaching the window behind.
    event->accept();
}

// Keys arrive here while the route has the focus, or when neither the focused row nor the panel
// has used them. That is how Escape works from a row too.
void ProfileMenuRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up || event->key() == Qt::Key_Tab) {
        // Nothing in the panel has the focus yet: the panel takes the key.
        QCoreApplication::sendEvent(m_panel, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ProfileMenuRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // A resize event is delivered after the geometry has changed, so the window's rectangle is
        // already the new one.
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- panel ----

ProfileMenuPanel::ProfileMenuPanel(QWidget *avatar, const QList<ProfileMenuEntry> &entries, ProfileProvider *profile,
                                   QWidget *parent)
    : QWidget(parent), m_profile(profile), m_name(new DisplayText({}, menuNameStyle, Qt::AlignLeft, 1)),
      m_rank(new DisplayText({}, rankStyle, Qt::AlignLeft, 1))
{
    setObjectName(QStringLiteral("profileMenu.panel"));
    setFixedWidth(kWidth);
    m_name->setObjectName(QStringLiteral("profileMenu.name"));
    m_rank->setObjectName(QStringLiteral("profileMenu.rank"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    header->setSpacing(kHeaderGap);
    // The button passes null when it was given no avatar factory; the texts then start at the left
    // padding.
    if (avatar)
        header->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_name);
    texts->addWidget(m_rank);
    // The stretch gives the texts all the width that is left: with a 32-px avatar that is 240 - 2
    // × 16 - 32 - 12 = 164 px.
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto *hairline = new QWidget;
    hairline->setObjectName(QStringLiteral("profileMenu.headerHairline"));
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette line = hairline->palette();
    line.setColor(QPalette::Window, QColor::fromRgba(profileMenuStyle().divider));
    hairline->setPalette(line);
    column->addWidget(hairline);
    column->addSpacing(kRowsPadding);
    for (const ProfileMenuEntry &entry : entries) {
        auto *row = new ProfileMenuRow(entry);
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addSpacing(kRowsPadding);

    refreshTexts();
    // The panel is the context of the connections, so they end with it when the menu closes.
    followProfile(profile, this, [this] { refreshTexts(); });
}

QString ProfileMenuPanel::nameText() const
{
    return m_name->text();
}

QString ProfileMenuPanel::rankText() const
{
    // isHidden() reports only an explicit hide, so the answer is right even before the panel is on
    // screen, when isVisible() would still be false.
    return m_rank->isHidden() ? QString() : m_rank->text();
}

// Called once by the constructor and then on each change of the providers. The name is never
// empty, as nameOf() falls back to "Unknown", so the first call always gets past the comparison
// with the blank labels.
void ProfileMenuPanel::refreshTexts()
{
    const QString name = PlayerNameView::nameOf(m_profile);
    PerformanceProvider *performance = m_profile ? m_profile->performance() : nullptr;
    const QString rank = performance ? performance->rankName().value_or(QString()) : QString();
    if (name == m_name->text() && rank == rankText())
        return; // only a change of either text rebuilds
    m_name->setText(name);
    m_rank->setText(rank);
    // A hidden label takes no room in the layout, so a player without a rank gets no blank line
    // under the name.
    m_rank->setVisible(!rank.isEmpty());
    updateGeometry();
}

void ProfileMenuPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ProfileMenuStyle &st = profileMenuStyle();
    painter.setPen(QPen(QColor::fromRgba(st.frame), 1));
    painter.setBrush(QColor::fromRgba(st.fill));
    // A 1-px pen is centred on its path. Moving the path in by half a pixel puts the frame on the
    // outermost pixels, where it is neither blurred nor cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

// QWidget hands a row's Tab up to its parent, so Tab and Shift+Tab from a row end here. Returning
// true in every case keeps the focus from moving to the widgets behind the open menu.
bool ProfileMenuPanel::focusNextPrevChild(bool next)
{
    moveFocus(next ? 1 : -1);
    return true;
}

void ProfileMenuPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Tab) {
        moveFocus(1);
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Backtab) {
        moveFocus(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProfileMenuPanel::moveFocus(int step)
{
    if (m_rows.isEmpty())
        return;
    // The index is -1 while no row has had the focus.
    const qsizetype current = m_rows.indexOf(focusWidget());
    qsizetype next = current < 0 ? (step > 0 ? 0 : m_rows.size() - 1) : current + step;
    // The focus stops at the ends and does not wrap. With two rows, a first Down gives 0 and a
    // first Up gives 1; another Down from 1 gives 2, which is clamped back to 1.
    next = std::clamp<qsizetype>(next, 0, m_rows.size() - 1);
    // A row draws its border only if it has the focus and the highlight mode shows rings. A menu
    // opened with the mouse may still be in another mode, so the mode is switched here.
    FocusHighlight::instance().setMode(FocusHighlightMode::Keyboard);
    m_rows[next]->setFocus(Qt::TabFocusReason);
}

// ---- row ----

ProfileMenuRow::ProfileMenuRow(ProfileMenuEntry entry, QWidget *parent)
    : PressableWidget(inertMenuSurface(), parent), m_entry(std::move(entry))
{
    setObjectName(ProfileMenuButton::entryKey(m_entry.id));
    setAccessibleName(m_entry.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    // The mode can change while the row's own states stay the same, so statesChanged() alone would
    // leave an outdated border on screen.
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, qOverload<>(&QWidget::update));
}

bool ProfileMenuRow::hovered() const
{
    return states().has(WidgetState::Hovered);
}

bool ProfileMenuRow::focusHighlighted() const
{
    return states().has(WidgetState::Focused) && FocusHighlight::instance().showsRings();
}

QRgb ProfileMenuRow::labelColour() const
{
    const ProfileMenuStyle &st = profileMenuStyle();
    return hovered() && m_entry.isDestructive ? st.rowDestructive : st.row;
}

// Painted from back to front: the hover fill first, then the label, then the focus border, so that
// the fill covers neither of them.
void ProfileMenuRow::paintContent(QPainter &painter, const QRectF &rect)
{
    const ProfileMenuStyle &st = profileMenuStyle();
    if (hovered())
        painter.fillRect(rect, QColor::fromRgba(st.rowHover));
    const TextStyle style = rowStyle().withColor(labelColour());
    painter.setFont(style.font());
    painter.setPen(QColor::fromRgba(labelColour()));
    painter.drawText(rect.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignVCenter | Qt::AlignLeft, m_entry.label);
    if (focusHighlighted()) {
        painter.setPen(QPen(QColor::fromRgba(st.rowFocus), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-px pen is centred on the path, so an inset of 1 keeps its full width inside the
        // row.
        painter.drawRect(rect.adjusted(1, 1, -1, -1));
    }
}

// In an open menu the row's parent is the panel and the panel's parent is the route. In a panel
// that stands outside a route the loop runs out and nothing happens.
void ProfileMenuRow::onActivated()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<ProfileMenuRoute *>(w)) {
            route->close(m_entry.id);
            return;
        }
    }
}

// ---- log-out confirmation ----

void showLogOutConfirmation(QWidget *context, PerformanceProvider *performance, ProfileProvider *profile,
                            std::function<void()> logoutManually)
{
    // The actions close the dialog they sit in; it exists once both are made.
    auto dialog = std::make_shared<QPointer<QWidget>>();
    // The dialog can stay open for any length of time, so the providers are held weakly and one
    // that has gone by then is skipped.
    QPointer<PerformanceProvider> perf(performance);
    QPointer<ProfileProvider> prof(profile);
    auto *goBack = CustomButton::outlined([dialog] { closeDialogOf(*dialog, {}); }, {.text = QStringLiteral("Go back")});
    auto *logOut = new CustomButton({.text = QStringLiteral("Log out"),
                                     .onPressed =
                                         [dialog, perf, prof, logoutManually] {
                                             closeDialogOf(*dialog, {});
                                             if (perf)
                                                 perf->reset();
                                             if (prof)
                                                 prof->reset();
                                             if (logoutManually)
                                                 logoutManually();
                                         },
                                     .variant = ButtonVariant::Filled,
                                     .backgroundColor = profileMenuStyle().logOutFill,
                                     .textColor = profileMenuStyle().logOutLabel});
    goBack->setObjectName(QStringLiteral("logOut.goBack"));
    logOut->setObjectName(QStringLiteral("logOut.confirm"));
    auto *confirmation = new CustomDialog({.title = QStringLiteral("Log out of Kestrevan?"),
                                           .description = QStringLiteral("You’ll be signed out on this device. "
                                                                         "Progress is saved; sign in again anytime."),
                                           .actions = {goBack, logOut}});
    confirmation->setObjectName(QStringLiteral("logOut.dialog"));
    *dialog = confirmation;
    // The holder is filled before the dialog appears, so neither button can be pressed while it is
    // still null.
    CustomDialog::show(context, confirmation);
}

} // namespace kestrevan
