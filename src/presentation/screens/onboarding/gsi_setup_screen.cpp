/*
 * Leads the first-run set-up as a chain of dialogs, with the set-up provider doing the work.
 * start() runs once, queued by the first paint or show; it starts the provider and opens the
 * permission dialog. Each dialog button closes its dialog and hands an action to act(), which goes
 * on to the provider, the folder picker or the exit. Results come back through callbacks to
 * showOutcome(), which picks the next dialog from the provider's state, until confirmSuccess()
 * allows leaving. The loader follows the provider's changed signal independently of the dialogs.
 * Callbacks hold the screen in a QPointer, since they may run after it is gone.
 */
#include "presentation/screens/onboarding/gsi_setup_screen.h"

#include "core/navigation/app_route_paths.h"
#include "core/theme/ds_type.h"
#include "core/theme/onboarding_styles.h"
#include "core/theme/ui_scale.h"
#include "platform/file_picker.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/mark_loader.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace kestrevan {

namespace {

constexpr double kIconSize = 32;

// The dialog icon: one of our icons at 32 px (at zoom 1).
class DialogIcon final : public QWidget {
public:
    DialogIcon(const QString &path, QRgb tint) : m_path(path), m_tint(tint)
    {
        // The size hint depends on the current zoom, so the layout has to ask for it again when
        // the units change. With the icon as context, the connection ends when the icon is
        // destroyed.
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return {zoomedPx(kIconSize), zoomedPx(kIconSize)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SvgIcon::paint(painter, QRectF(rect()), m_path, m_tint);
    }

private:
    QString m_path;
    QRgb m_tint;
};

struct ButtonSpec {
    QString text;
    GsiSetupAction action;
    bool primary;
};

// A button that closes its dialog before it acts.
CustomButton *dialogButton(const ButtonSpec &spec, const std::function<void(GsiSetupAction)> &act)
{
    // The handler is built before the button exists, so it holds a shared slot that is filled once
    // the button is made. The slot is a QPointer: if the button has been destroyed, the close is
    // skipped and the action still runs. The action is copied because the spec belongs to a local
    // list in buildDialog().
    auto self = std::make_shared<QPointer<CustomButton>>();
    std::function<void()> pressed = [self, act, action = spec.action] {
        if (*self)
            closeDialogOf(*self);
        // Runs after the close, because an action may open the next dialog. Without a handler the
        // button just closes.
        if (act)
            act(action);
    };
    CustomButton *button = nullptr;
    if (spec.primary) {
        button = CustomButton::primary(std::move(pressed), {.text = spec.text});
    } else {
        CustomButtonOptions options;
        options.text = spec.text;
        options.onPressed = std::move(pressed);
        options.variant = ButtonVariant::Text;
        button = new CustomButton(std::move(options));
    }
    *self = button;
    return button;
}

} // namespace

// ---- note panel ----

const QStringList &GsiNotePanel::lines()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid. The empty entries are the blank lines between the paragraphs.
    static const QStringList text{
        QStringLiteral("Live coaching needs match data sharing turned on in Dota 2:"),
        QString(),
        QStringLiteral("1. Launch Dota 2."),
        QStringLiteral("2. Open Settings, then Social, then Options."),
        QStringLiteral("3. Tick Expose Public Match Data."),
        QString(),
        QStringLiteral("Live coaching does not work until this is on."),
    };
    return text;
}

GsiNotePanel::GsiNotePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gsi-setup.note"));
    auto *layout = new QVBoxLayout(this);
    // The left margin is wider because the rule is painted inside it: at zoom 1 the rule takes 3
    // of the 16, which leaves 13 before the text, close to the 12 on the other sides.
    setZoomedMargins(layout, QMargins(16, 12, 12, 12));
    layout->setSpacing(0);
    auto *eyebrow = new StyledText(QStringLiteral("One more step").toUpper());
    eyebrow->followStyle([] { return DsType::eyebrow(gsiSetupStyle().note); });
    // The drawn text is upper case; the accessible name keeps normal case for assistive tools.
    eyebrow->setAccessibleName(QStringLiteral("One more step"));
    layout->addWidget(eyebrow);
    addZoomedSpacing(layout, 8);
    for (const QString &line : lines()) {
        // An empty line keeps its height.
        auto *text = new StyledText(line.isEmpty() ? QStringLiteral(" ") : line);
        text->followStyle([] { return DsType::body(); });
        layout->addWidget(text);
    }
}

void GsiNotePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const GsiSetupStyle &st = gsiSetupStyle();
    painter.fillRect(rect(), QColor::fromRgba(st.noteFill));
    // Painted after the fill, which covers the whole panel and would otherwise lie over the rule.
    painter.fillRect(QRectF(0, 0, zoomed(3), height()), QColor::fromRgba(st.note));
}

// ---- screen ----

GsiSetupScreen::GsiSetupScreen(GsiSetupScreenServices services, QWidget *parent)
    : QWidget(parent), m_with(std::move(services))
{
    setObjectName(QStringLiteral("gsiSetupScreen"));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    setZoomedMargins(layout, QMargins(24, 48, 24, 48));
    layout->setSpacing(0);
    // This stretch and the equal one below the loader slot centre the content in a tall window. In
    // a short one both shrink to nothing and the column scrolls.
    layout->addStretch(1);
    layout->addWidget(new HeaderBand(
        QStringLiteral("Connect Kestrevan to Dota 2"),
        QStringLiteral("Kestrevan reads live game data from Dota 2 to coach you during a match."),
        QStringLiteral("gsi-setup.header"), QStringLiteral("Game state integration"), nullptr,
        HeaderBand::Alignment::Center));
    addZoomedSpacing(layout, 32);
    // Stays empty until refreshLoader() puts a loader in it.
    m_loaderSlot = new QVBoxLayout;
    m_loaderSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_loaderSlot);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("gsi-setup.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the column grow to the viewport's height; without it the two stretches would have no
    // spare room to share.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() takes ownership of the column and turns its background fill on, so the fill may
    // be switched off only after this call.
    scroll->setWidget(column);
    // Transparent all the way down, over the screen's own background.
    column->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

GsiSetupScreen::~GsiSetupScreen() = default;

// States outside the three working steps give no label, which refreshLoader() takes as the order
// to remove the loader.
std::optional<QString> GsiSetupScreen::loaderLabelFor(GsiSetupState state)
{
    switch (state) {
    case GsiSetupState::Searching: return QStringLiteral("Looking for Dota 2");
    case GsiSetupState::CreatingConfig: return QStringLiteral("Writing the configuration file");
    case GsiSetupState::Verifying: return QStringLiteral("Checking the setup");
    default: return std::nullopt;
    }
}

// Each case fills the texts and a list of button specs; the loop at the end turns the specs into
// real buttons in list order, each with its own copy of `act`. It is static and reaches the screen
// only through `act`, so a dialog can be built without a screen.
NonDismissibleDialog *GsiSetupScreen::buildDialog(GsiSetupDialog dialog, std::function<void(GsiSetupAction)> act)
{
    NonDismissibleDialogOptions options;
    QList<ButtonSpec> buttons;
    const GsiSetupStyle &st = gsiSetupStyle();
    switch (dialog) {
    case GsiSetupDialog::Permission:
        options.icon = new DialogIcon(QStringLiteral(":/assets/icons/folder-open.svg"), st.permissionIcon);
        options.title = QStringLiteral("Allow file access");
        options.description = QStringLiteral("Kestrevan adds one configuration file to your Dota 2 folder so it can "
                                             "read live game data. Live coaching depends on it.");
        buttons = {{QStringLiteral("Allow"), GsiSetupAction::Allow, true}};
        break;
    case GsiSetupDialog::NotFound:
        options.icon = new DialogIcon(QStringLiteral(":/assets/icons/error-outline.svg"), st.notFoundIcon);
        options.title = QStringLiteral("Dota 2 not found");
        options.description = QStringLiteral("Kestrevan could not find your Dota 2 folder. Select it yourself, or "
                                             "check that Dota 2 is installed through Steam.");
        buttons = {{QStringLiteral("Try again"), GsiSetupAction::TryAgain, false},
                   {QStringLiteral("Select folder"), GsiSetupAction::SelectFolder, true}};
        break;
    case GsiSetupDialog::NotADotaFolder:
        options.icon = new DialogIcon(QStringLiteral(":/assets/icons/folder-off.svg"), st.wrongFolderIcon);
        options.title = QStringLiteral("Not a Dota 2 folder");
        options.description = QStringLiteral(
            "That folder is not a Dota 2 installation. Select the \"dota 2 beta\" folder.");
        buttons = {{QStringLiteral("Select again"), GsiSetupAction::SelectAgain, true}};
        break;
    case GsiSetupDialog::Connected:
        options.icon = new DialogIcon(QStringLiteral(":/assets/icons/check-circle.svg"), st.connectedIcon);
        options.title = QStringLiteral("Dota 2 is connected");
        options.description = QStringLiteral("The configuration file is in place.");
        options.content = new GsiNotePanel;
        buttons = {{QStringLiteral("I understand"), GsiSetupAction::Understand, true}};
        break;
    }
    for (const ButtonSpec &spec : buttons)
        options.actions.append(dialogButton(spec, act));
    auto *frame = new NonDismissibleDialog(std::move(options));
    frame->setObjectName(QStringLiteral("gsi-setup.dialog"));
    return frame;
}

// m_dialogKind keeps its last value after a dialog is gone, so the QPointer decides: once the
// frame is destroyed, the answer is none.
std::optional<GsiSetupDialog> GsiSetupScreen::openDialog() const
{
    return m_dialog ? m_dialogKind : std::nullopt;
}

void GsiSetupScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(gsiSetupStyle().background));
    if (m_painted)
        return;
    m_painted = true;
    // Queued rather than called, so that no dialog opens in the middle of a paint event. m_painted
    // keeps later paints from queuing it again.
    QMetaObject::invokeMethod(this, &GsiSetupScreen::start, Qt::QueuedConnection);
}

void GsiSetupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page covered by its own children may get no paint of its own: the frame being drawn
    // for this show is queued ahead of this call.
    QMetaObject::invokeMethod(this, &GsiSetupScreen::start, Qt::QueuedConnection);
}

// The provider moves from a raw pointer into a QPointer, so the later null checks also notice a
// provider that was destroyed in the meantime.
void GsiSetupScreen::resolveServices()
{
    m_provider = m_with.provider;
}

void GsiSetupScreen::start()
{
    if (m_started)
        return;
    // Set before the provider is looked at: both the paint and the show queue this call, and the
    // second must do nothing. Without a provider the screen therefore stays as it is, and a later
    // call does not try again.
    m_started = true;
    resolveServices();
    if (!m_provider)
        return;
    // Connected before startSetup(), so a change signalled during that call already reaches the
    // loader.
    connect(m_provider, &GsiSetupProvider::changed, this, &GsiSetupScreen::refreshLoader);
    // The provider outlives the screen: every visit starts by asking again.
    m_provider->startSetup();
    showDialog(GsiSetupDialog::Permission);
}

void GsiSetupScreen::showDialog(GsiSetupDialog dialog)
{
    QPointer<GsiSetupScreen> self(this);
    NonDismissibleDialog *frame = buildDialog(dialog, [self](GsiSetupAction action) {
        if (self)
            self->act(action);
    });
    // Both fields are set before the dialog is shown, so openDialog() already answers correctly
    // for code that runs during show().
    m_dialog = frame;
    m_dialogKind = dialog;
    NonDismissibleDialog::show(this, frame);
}

// The first try and the retry share one path, as do the two folder choices, so a repeated attempt
// goes through the same steps as the first.
void GsiSetupScreen::act(GsiSetupAction action)
{
    switch (action) {
    case GsiSetupAction::Allow:
    case GsiSetupAction::TryAgain: performSetup(); return;
    case GsiSetupAction::SelectFolder:
    case GsiSetupAction::SelectAgain: browseForDotaFolder(); return;
    case GsiSetupAction::Understand: confirmAndLeave(); return;
    }
}

// Reads the result from the provider's state, because the callbacks carry none. A state other than
// Error or Success opens no dialog.
void GsiSetupScreen::showOutcome()
{
    if (!m_provider)
        return;
    if (m_provider->state() == GsiSetupState::Error)
        showDialog(GsiSetupDialog::NotFound);
    else if (m_provider->state() == GsiSetupState::Success)
        showDialog(GsiSetupDialog::Connected);
}

void GsiSetupScreen::performSetup()
{
    if (!m_provider)
        return;
    QPointer<GsiSetupScreen> self(this);
    m_provider->onPermissionGranted([self] {
        if (self)
            self->showOutcome();
    });
}

// Three steps in a row: pick a folder, validate it, then set up with it. A cancelled pick returns
// to the not-found dialog and a wrong folder to its own dialog, so the user still has a button to
// go on with. Since the screen or the provider may vanish between steps, each callback checks
// again before it goes on.
void GsiSetupScreen::browseForDotaFolder()
{
    if (!m_with.picker) {
        // No picker on this desktop: as if the user had cancelled.
        showDialog(GsiSetupDialog::NotFound);
        return;
    }
    QPointer<GsiSetupScreen> self(this);
    m_with.picker->getDirectoryPath(this, [self](const std::optional<QString> &folder) {
        if (!self)
            return;
        if (!folder) {
            self->showDialog(GsiSetupDialog::NotFound);
            return;
        }
        if (!self->m_provider)
            return;
        // `folder` is only a reference into the picker's callback, so the later steps capture this
        // copy of the path.
        const QString chosen = *folder;
        self->m_provider->validateManualPath(chosen, [self, chosen](bool valid) {
            if (!self || !self->m_provider)
                return;
            if (!valid) {
                self->showDialog(GsiSetupDialog::NotADotaFolder);
                return;
            }
            // Ends in showOutcome(), like the automatic search, so both routes lead to the same
            // dialogs.
            self->m_provider->setupWithManualPath(chosen, [self] {
                if (self)
                    self->showOutcome();
            });
        });
    });
}

// Leaves only when the provider confirms the set-up. If it does not, the not-found dialog opens
// and the user can retry or choose a folder.
void GsiSetupScreen::confirmAndLeave()
{
    if (!m_provider)
        return;
    if (m_provider->confirmSuccess()) {
        if (m_with.go)
            m_with.go(routes::performanceProfile);
        return;
    }
    showDialog(GsiSetupDialog::NotFound);
}

void GsiSetupScreen::refreshLoader()
{
    const std::optional<QString> label = m_provider ? loaderLabelFor(m_provider->state()) : std::nullopt;
    // The same step signalled twice keeps the loader that is already running. A new step, such as
    // CreatingConfig followed by Verifying, has another label and gets a new loader.
    if (m_loader && label && m_loader->label() == label)
        return;
    if (m_loader) {
        // deleteLater() waits for the event loop, so the old loader is hidden at once; otherwise
        // it would show beside its successor until then.
        m_loader->hide();
        m_loader->deleteLater();
        m_loader = nullptr;
    }
    if (!label)
        return;
    m_loader = new MarkLoader(label, MarkLoader::kDefaultSize);
    m_loader->setObjectName(QStringLiteral("gsi-setup.loader"));
    m_loaderSlot->addWidget(m_loader, 0, Qt::AlignHCenter);
}

} // namespace kestrevan
