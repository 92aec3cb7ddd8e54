/*
 * Builds the top bar and turns its clicks into calls on the callbacks and objects in
 * AppBarServices. The bar creates its sections once, and later scale changes only resize gaps,
 * margins and height through applyUnits. The two action buttons are different: each is a stable
 * outer widget that replaces its inner button when the width class changes. The sections that need
 * the services keep copies of the struct, but its raw pointers are shared, so the objects behind
 * them must still exist when a click uses them.
 */
#include "presentation/widgets/shell/app_bar.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/palette.h"
#include "core/theme/shell_styles.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_stops.h"
#include "presentation/providers/coached_session_cue.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/common/responsive_context.h"
#include "presentation/widgets/common/responsive_wrapper.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/shell/binary_update_indicator.h"
#include "presentation/widgets/shell/coach_health_indicator.h"
#include "presentation/widgets/shell/profile_menu.h"
#include "presentation/widgets/shell/profile_views.h"
#include "presentation/widgets/shell/settings_gear_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <cmath>

namespace kestrevan {

namespace {

// Rounds to the nearest whole pixel, because spacers and margins take integers.
int widthUnits(double design)
{
    return int(std::lround(UiScale::instance().scaleWidth(design)));
}

// A layout does not notice changeSize on its spacer, so callers must invalidate the layout
// afterwards.
void setGap(QSpacerItem *gap, double designWidth)
{
    gap->changeSize(widthUnits(designWidth), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// Calling an empty std::function throws, so a service that was not supplied is skipped here and in
// go below.
void logEvent(const AppBarServices &services, const QString &name)
{
    if (services.logEvent)
        services.logEvent(name);
}

void go(const AppBarServices &services, const QString &location)
{
    if (services.go)
        services.go(location);
}

} // namespace

// ---- bar ----

CustomAppBar::CustomAppBar(AppBarServices services, bool logoOnly, QWidget *parent)
    : QWidget(parent), m_logoOnly(logoOnly), m_row(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("customAppBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->setSpacing(0);
    // Adding a section to the layout also makes the bar its parent, which is why none is passed.
    m_row->addWidget(new AppBarLeftSection(services.goHome), 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    // With logoOnly both gap pointers stay null, and applyUnits checks for that.
    if (!logoOnly) {
        m_row->addWidget(new CoachCalloutsButton(services), 0, Qt::AlignVCenter);
        // The spacer starts at zero and gets its width in applyUnits. The layout owns it; the
        // member is only a handle for resizing.
        m_actionsGap = new QSpacerItem(0, 0);
        m_row->addSpacerItem(m_actionsGap);
        m_row->addWidget(new StartCoachedSessionButton(services), 0, Qt::AlignVCenter);
        m_rightGap = new QSpacerItem(0, 0);
        m_row->addSpacerItem(m_rightGap);
        m_row->addWidget(new AppBarRightSection(services), 0, Qt::AlignVCenter);
    }
    UiScale::follow(this, [this] { applyUnits(); });
}

// Sets each length afresh from the current scale instead of adjusting the old value, so repeated
// calls do not add up.
void CustomAppBar::applyUnits()
{
    const int gutter = widthUnits(kGutter);
    m_row->setContentsMargins(gutter, 0, gutter, 0);
    if (m_actionsGap)
        setGap(m_actionsGap, 12);
    if (m_rightGap)
        setGap(m_rightGap, 16);
    setFixedHeight(int(std::lround(AppDimensions::appBarHeight())));
    // Makes the layout drop the sizes it cached before the spacers changed.
    m_row->invalidate();
    updateGeometry();
}

// Uses the same rounding as the fixed height in applyUnits, so the hint and the real height agree.
QSize CustomAppBar::sizeHint() const
{
    return {m_row->sizeHint().width(), int(std::lround(AppDimensions::appBarHeight()))};
}

// ---- left ----

AppBarLeftSection::AppBarLeftSection(std::function<void()> goHome, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_goHome(std::move(goHome))
{
    setObjectName(QStringLiteral("appBar.logo"));
    setAccessibleName(QStringLiteral("Kestrevan"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size policy is fixed, so the hint decides the size and the parent layout has to ask for
    // it again after a scale change.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize AppBarLeftSection::sizeHint() const
{
    // The SVG is parsed once, for its proportions only. A natural size of 120 by 24 at a height of
    // 30 gives 30 * 120 / 24 = 150 wide; a file without a usable size falls back to a square.
    static const QSizeF natural = QSvgRenderer(kLogo).defaultSize();
    const double height = AppDimensions::heightXl();
    const double width = natural.height() > 0 ? height * natural.width() / natural.height() : height;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void AppBarLeftSection::paintContent(QPainter &painter, const QRectF &)
{
    // Not square, so drawn at the box's own shape, on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(rect(), SvgIcon::image(kLogo, size(), appBarLogoStyle().logo, devicePixelRatioF()));
}

void AppBarLeftSection::onActivated()
{
    if (m_goHome)
        m_goHome();
}

// ---- right ----

AppBarRightSection::AppBarRightSection(const AppBarServices &services, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("appBar.right"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Records each spacer in the order of creation, which is how applyUnits pairs it with a width.
    auto gap = [&] {
        auto *item = new QSpacerItem(0, 0);
        m_gaps.append(item);
        row->addSpacerItem(item);
    };

    if (services.coachLifecycle) {
        row->addWidget(new CoachHealthIndicator(*services.coachLifecycle, services.canRetryCoach, services.retryCoach,
                                                false),
                       0, Qt::AlignVCenter);
    }
    // Added even when there is no health indicator, so the later spacers keep their positions in
    // m_gaps.
    gap();
    row->addWidget(new BinaryUpdateIndicator(false), 0, Qt::AlignVCenter);
    gap();
    // The lambda holds its own copy of the services, as the constructor's reference may be gone by
    // the time of a click.
    row->addWidget(new SettingsGearButton([services] { go(services, QStringLiteral("/settings")); }), 0,
                   Qt::AlignVCenter);
    gap();

    // The row: avatar, name, chevron; the panel gets an avatar of its own.
    auto *menuRow = new QWidget;
    auto *menuLayout = new QHBoxLayout(menuRow);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    menuLayout->addWidget(new ProfileAvatarView(services.profile), 0, Qt::AlignVCenter);
    auto *nameGap = new QSpacerItem(0, 0);
    m_gaps.append(nameGap);
    menuLayout->addSpacerItem(nameGap);
    menuLayout->addWidget(new PlayerNameView(services.profile), 0, Qt::AlignVCenter);
    auto *chevronGap = new QSpacerItem(0, 0);
    m_gaps.append(chevronGap);
    menuLayout->addSpacerItem(chevronGap);
    auto *chevron = new SvgIconView(QStringLiteral(":/assets/icons/Chevron.svg"), appBarItemsStyle().icon);
    chevron->setObjectName(QStringLiteral("profileMenu.chevron"));
    menuLayout->addWidget(chevron, 0, Qt::AlignVCenter);
    // The chevron follows the scale by itself, since applyUnits handles only the gaps.
    UiScale::follow(chevron, [chevron] {
        chevron->setFixedSize(int(std::lround(AppDimensions::iconDropdownWidth())),
                              int(std::lround(AppDimensions::iconDropdownHeight())));
    });

    // A plain pointer copy lets the avatar factory below work without referring to the
    // constructor's parameter.
    ProfileProvider *profile = services.profile;
    row->addWidget(new ProfileMenuButton(
                       menuRow, [profile] { return new ProfileAvatarView(profile); }, appBarProfileMenuEntries(),
                       profile, [this](const QString &id) { onMenuChoice(id); }),
                   0, Qt::AlignVCenter);

    UiScale::follow(this, [this] { applyUnits(); });
}

// Widths are matched to spacers by index. The constructor makes exactly five, three in the outer
// row and then two in the menu row, so adding or reordering a gap there means changing this table
// too.
void AppBarRightSection::applyUnits()
{
    // Status gaps 12 w, 12 w, 16 w; inside the menu row 8 w and 8 w.
    static constexpr double kGaps[] = {12, 12, 16, 8, 8};
    for (qsizetype i = 0; i < m_gaps.size(); ++i)
        setGap(m_gaps[i], kGaps[i]);
    // The last two gaps sit in the menu row's own layout, inside a child widget, so invalidating
    // only the outer layout would leave that row with its old size.
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
    layout()->invalidate();
    updateGeometry();
}

// Logging out goes through a confirmation, which receives the callback instead of it being run
// here. An id other than these two does nothing.
void AppBarRightSection::onMenuChoice(const QString &id)
{
    if (id == QLatin1String("profile"))
        go(m_services, QStringLiteral("/profile"));
    else if (id == QLatin1String("logout"))
        showLogOutConfirmation(this, m_services.performance, m_services.profile, m_services.logoutManually);
}

// ---- action buttons ----

AppBarActionButton::AppBarActionButton(AppBarServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    // The inner button is not built here: makeButton is pure virtual and the subclass does not
    // exist yet while this constructor runs.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &AppBarActionButton::rebuild);
}

// Swaps the inner button only if the form differs from the current one. A scale change or a
// repeated show within the same width class keeps the existing button.
void AppBarActionButton::rebuild()
{
    const bool compact = !ResponsiveContext(this).isDesktop();
    if (m_button && compact == m_compact)
        return;
    m_compact = compact;
    delete m_button;
    m_button = makeButton(compact);
    m_button->setParent(this);
    // The button fills this widget; while the rectangle is empty it takes its own size hint at the
    // origin instead.
    m_button->setGeometry(rect().isEmpty() ? QRect(QPoint(), m_button->sizeHint()) : rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_button->show();
    // The size hint comes from the inner button, so the parent layout must ask again after a swap.
    updateGeometry();
}

QSize AppBarActionButton::sizeHint() const
{
    return m_button ? m_button->sizeHint() : QSize();
}

bool AppBarActionButton::event(QEvent *event)
{
    switch (event->type()) {
    // The constructor runs before the widget has its place among its ancestors, so the wrapper is
    // looked up on show. Remembering it avoids a second connection when the widget is shown again,
    // and the rebuild corrects a form chosen too early.
    case QEvent::Show:
        if (QWidget *wrapper = ResponsiveWrapper::nearest(this); wrapper && wrapper != m_wrapper) {
            m_wrapper = wrapper;
            connect(static_cast<ResponsiveWrapper *>(wrapper), &ResponsiveWrapper::breakpointChanged, this,
                    &AppBarActionButton::rebuild);
        }
        rebuild();
        break;
    case QEvent::Resize:
        // No layout manages the inner button, so it is resized by hand.
        if (m_button)
            m_button->setGeometry(rect());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// ---- coach callouts ----

CoachCalloutsButton::CoachCalloutsButton(const AppBarServices &services, QWidget *parent)
    : AppBarActionButton(services, parent)
{
    setObjectName(AppBarKeys::coachCallouts);
    rebuild();
}

void CoachCalloutsButton::pressed()
{
    logEvent(m_services, QStringLiteral("b_coachcallouts_appbar"));
    go(m_services, QStringLiteral("/settings/coach-callouts"));
}

QWidget *CoachCalloutsButton::makeButton(bool compact)
{
    CustomButton *button = nullptr;
    if (!compact) {
        button = CustomButton::outlined([this] { pressed(); }, {.text = kLabel, .size = ButtonSize::Medium});
    } else {
        auto *icon = new CalloutIcon(kIcon, kIconSize, appBarItemsStyle().icon);
        icon->setFixedSize(icon->sizeHint());
        // Zero padding leaves the whole 36 by 36 box to the 20-pixel icon, 8 on each side when
        // centred.
        button = new CustomButton({.customContent = icon,
                                   .onPressed = [this] { pressed(); },
                                   .variant = ButtonVariant::Outlined,
                                   .size = ButtonSize::Small,
                                   .width = 36,
                                   .height = 36,
                                   .padding = QMarginsF()});
        // The compact form shows no text, so the label moves to the tooltip.
        button->setToolTip(kLabel);
    }
    button->setAccessibleName(kLabel);
    return button;
}

// ---- start coached session ----

StartCoachedSessionButton::StartCoachedSessionButton(const AppBarServices &services, QWidget *parent)
    : AppBarActionButton(services, parent)
{
    setObjectName(QStringLiteral("appBar.startCoachedSession"));
    // The tour is attached to this outer widget, which survives rebuilds, and not to the inner
    // button, which gets replaced.
    if (services.tour)
        services.tour->anchors().attach(this, PpTour::startCoachedSession());
    rebuild();
}

// The cue is raised before navigating, so it is already set when the goals screen opens.
// Navigation may tear down widgets, so the tour is put in a QPointer first and no member is read
// after go returns.
void StartCoachedSessionButton::pressed()
{
    logEvent(m_services, QStringLiteral("b_startcoachedsession_pp"));
    if (m_services.coachedSessionCue)
        m_services.coachedSessionCue->request();
    QPointer<TourProvider> tour(m_services.tour);
    go(m_services, QStringLiteral("/goals"));
    if (!tour)
        return;
    // After the next frame: the tour moves on only if this stop is the current one.
    QTimer::singleShot(0, tour, [tour] {
        // Checked again because the tour could have been destroyed between the press and this
        // callback.
        if (tour)
            tour->notifyAnchorActionTaken(kTourStop);
    });
}

// Both forms carry the same text; only the button size depends on the width class.
QWidget *StartCoachedSessionButton::makeButton(bool compact)
{
    auto *button = CustomButton::primary([this] { pressed(); },
                                         {.text = kLabel,
                                          .size = compact ? ButtonSize::Small : ButtonSize::Medium,
                                          .textColor = appBarItemsStyle().startSessionLabel});
    button->setAccessibleName(kLabel);
    return button;
}

} // namespace kestrevan
