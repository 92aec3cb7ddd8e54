/*
 * Decides what the coach and update icons of the title bar show, and swaps the widgets that show
 * it. A change in a coach source runs rebuild, which reads the sources into one input record, lets
 * decideCoachIcon pick the first matching row, then reuses or replaces the content widget for that
 * form. The update icon has a button while an update is ready, and its press opens a card on a
 * layer laid over the window. Both icons put their widget in an entrance host and delete that host
 * when their state asks for no icon, which brings their size hint to zero.
 */
#include "presentation/widgets/shell/title_bar_status_icons.h"

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/shell_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/shell/title_bar.h"
#include "presentation/widgets/shell/title_bar_button.h"
#include "presentation/widgets/update/update_popover.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kButtonWidth = 40;
constexpr double kStatusIconSize = 16;

const QString kCoachKey = QStringLiteral("titleBar.coach");
const QString kConnected = QStringLiteral("Coach connected");

// States in which the updater has nothing to report, so the coach's own condition picks the icon.
// A failed fetch counts as quiet and raises no warning.
bool isQuiet(CoachUpdaterState s)
{
    return s == CoachUpdaterState::idle || s == CoachUpdaterState::checking || s == CoachUpdaterState::upToDate
           || s == CoachUpdaterState::fetchError;
}

bool isFetching(CoachUpdaterState s)
{
    return s == CoachUpdaterState::updateAvailable || s == CoachUpdaterState::downloading
           || s == CoachUpdaterState::verifying || s == CoachUpdaterState::extracting
           || s == CoachUpdaterState::smokeChecking;
}

// Used just in the assertion of decideCoachIcon, where failure is what remains after the other
// groups. A new updater state has to join one of these groups or get its own case there.
bool isFailed(CoachUpdaterState s)
{
    return s == CoachUpdaterState::downloadFailed || s == CoachUpdaterState::installRolledBack
           || s == CoachUpdaterState::installCorrupted;
}

CoachIconDecision plain(int row, QRgb color, QString tooltip, bool retries = false)
{
    CoachIconDecision d;
    d.row = row;
    d.kind = CoachIconKind::plain;
    d.color = color;
    d.tooltip = std::move(tooltip);
    d.retries = retries;
    return d;
}

// The coach button: enabled always (a click without an action does nothing), grey turns light
// on hover and amber stays amber.
TitleBarButtonOptions coachButton(const QString &label, QRgb color, std::function<void()> onPressed = {})
{
    TitleBarButtonOptions o;
    o.glyph = TitleBarGlyph::coach;
    o.tooltip = label;
    // An empty action would disable the button, so a function that does nothing takes its place.
    o.onPressed = onPressed ? std::move(onPressed) : std::function<void()>([] {});
    o.width = kButtonWidth;
    o.iconSize = kStatusIconSize;
    o.color = color;
    o.hoverColor = color == titleBarStatusStyle().quiet ? titleBarStatusStyle().quietHover : color;
    o.lift = true;
    o.key = kCoachKey;
    return o;
}

// Built anew on each call, so it takes the current zoom and colour. WarmupLabel measures and
// paints with the same style, which keeps the text within its size hint.
TextStyle warmupStyle()
{
    TextStyle style = DsType::small().withColor(titleBarStatusStyle().quiet).withTabularFigures();
    style.size = zoomed(11);
    style.height = 1.0;
    return style;
}

// The voice warm-up count beside the coach button.
class WarmupLabel final : public QWidget {
public:
    explicit WarmupLabel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("titleBar.coach.voiceWarmup"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QSizeF s = TextPainter::size(warmupStyle(), m_text);
        return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        TextPainter::draw(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text, warmupStyle());
    }

private:
    QString m_text;
};

// A row of the optional warm-up label and the coach button.
class CoachContent : public QWidget {
public:
    // The quiet "connected" button is a starting look; rebuild and the derived classes set the
    // real options. The label starts hidden and so takes no room in the row.
    explicit CoachContent(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_label = new WarmupLabel(this);
        m_label->hide();
        m_button = new TitleBarButton(coachButton(kConnected, titleBarStatusStyle().quiet), this);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    TitleBarButton *button() const { return m_button; }
    WarmupLabel *label() const { return m_label; }
    void showLabel(const std::optional<QString> &text)
    {
        m_label->setVisible(text.has_value());
        if (text)
            m_label->setText(*text);
    }

private:
    WarmupLabel *m_label;
    TitleBarButton *m_button;
};

// A downloaded coach update: the amber button opens a menu to install it now or at the next
// launch.
class ReadyToInstall final : public CoachContent {
public:
    explicit ReadyToInstall(CoachUpdaterService *updater, QWidget *parent) : CoachContent(parent), m_updater(updater)
    {
        configure();
    }
    // Called again at each rebuild while this form stays, so the tooltip follows the updater's
    // version. An open menu is not touched.
    void configure()
    {
        const std::optional<QString> version = m_updater ? m_updater->updateVersion() : std::nullopt;
        button()->setOptions(coachButton(coachReadyToInstallTooltip(version), titleBarStatusStyle().attention,
                                         [this] { toggleMenu(); }));
    }
    QMenu *menu() const { return m_menu; }

private:
    void toggleMenu()
    {
        if (m_menu && m_menu->isVisible()) {
            m_menu->close();
            return;
        }
        // Built at the first press and then reused; until then menu() returns null.
        if (!m_menu)
            m_menu = buildMenu();
        // The version may have changed since the menu was built. The text is set before popup
        // because the menu's width, used to place it, depends on it.
        const std::optional<QString> version = m_updater ? m_updater->updateVersion() : std::nullopt;
        m_install->setText(coachInstallNowLabel(version));
        // Lines up the menu's right edge with the button's: with the button's lower right corner
        // at x 940 and a menu 200 wide, it opens at x 740.
        m_menu->popup(button()->mapToGlobal(QPoint(button()->width(), button()->height())) - QPoint(m_menu->sizeHint().width(), 0));
    }

    QMenu *buildMenu()
    {
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("titleBar.coach.menu"));
        QPalette pal = menu->palette();
        const TitleBarStatusStyle &st = titleBarStatusStyle();
        pal.setColor(QPalette::Window, QColor::fromRgba(st.menuFill));
        pal.setColor(QPalette::Base, QColor::fromRgba(st.menuFill));
        pal.setColor(QPalette::WindowText, QColor::fromRgba(st.menuText));
        pal.setColor(QPalette::Text, QColor::fromRgba(st.menuText));
        pal.setColor(QPalette::ButtonText, QColor::fromRgba(st.menuText));
        pal.setColor(QPalette::Highlight, QColor::fromRgba(st.menuHighlight));
        pal.setColor(QPalette::HighlightedText, QColor::fromRgba(st.menuText));
        menu->setPalette(pal);
        menu->setAutoFillBackground(true);
        const double dpr = devicePixelRatioF();
        // The actions hold a guarded pointer of their own, so a press after the updater is
        // destroyed does nothing.
        QPointer<CoachUpdaterService> updater = m_updater;
        // The label reads "v?" for now; toggleMenu puts in the version before the menu shows.
        m_install = menu->addAction(
            QIcon(TitleBarGlyphIcon::picture(TitleBarGlyph::update, 16, QColor::fromRgba(st.attention), dpr)),
            coachInstallNowLabel(std::nullopt), menu, [updater] {
                if (updater)
                    updater->tryAutoInstall(true);
            });
        m_install->setObjectName(QStringLiteral("titleBar.coach.installNow"));
        QAction *later = menu->addAction(
            QIcon(TitleBarGlyphIcon::picture(TitleBarGlyph::clock, 16, QColor::fromRgba(st.deferIcon), dpr)),
            QStringLiteral("Install on next app launch"), menu, [updater] {
                if (updater)
                    updater->deferToNextLaunch();
            });
        later->setObjectName(QStringLiteral("titleBar.coach.installLater"));
        return menu;
    }

    QPointer<CoachUpdaterService> m_updater;
    QMenu *m_menu = nullptr;
    QAction *m_install = nullptr;
};

// A finished coach update: its version for 8 s, then "Coach connected" while the coach is ready,
// or nothing.
class Completed final : public CoachContent {
public:
    Completed(QString version, bool coachReady, QWidget *parent)
        : CoachContent(parent), m_version(std::move(version)), m_coachReady(coachReady)
    {
        m_timer = new Timer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, [this] {
            m_expired = true;
            configure();
        });
        // Started once, at creation. Later calls to set change the text without restarting it, so
        // news during the 8 s does not prolong the message.
        m_timer->start(TitleBarCoachIcon::kCompletedShown);
        configure();
    }
    void set(QString version, bool coachReady)
    {
        m_version = std::move(version);
        m_coachReady = coachReady;
        configure();
    }
    bool isExpired() const { return m_expired; }

private:
    // Three looks: the version until the timer ends, then the connected text if the coach is
    // ready, else a hidden button. A hidden button can return: if the coach becomes ready after
    // the timer, set shows it again.
    void configure()
    {
        if (!m_expired) {
            button()->setOptions(
                coachButton(QStringLiteral("Coach updated to v") + m_version, titleBarStatusStyle().quiet));
            button()->show();
        } else if (m_coachReady) {
            button()->setOptions(coachButton(kConnected, titleBarStatusStyle().quiet));
            button()->show();
        } else {
            button()->hide();
        }
        // Hiding or showing the button alters the size, so the host above must measure again too.
        // In the constructor there is no parent yet, as rebuild creates this widget without one.
        updateGeometry();
        if (parentWidget())
            parentWidget()->updateGeometry();
    }

    QString m_version;
    bool m_coachReady;
    bool m_expired = false;
    Timer *m_timer;
};

} // namespace

TitleBarCoachSources TitleBarCoachSources::from(KestrevanBackendService &backend, CoachUpdaterService *updater)
{
    TitleBarCoachSources s;
    // The functions below may outlive the backend. Through this guard they then report no warm-up
    // and no retry, and do nothing when asked to subscribe or retry.
    QPointer<KestrevanBackendService> guard(&backend);
    s.lifecycle = &backend.lifecycleNotifier();
    s.warmup = [guard]() -> std::optional<VoiceWarmupProgress> {
        return guard ? guard->voiceWarmup() : std::nullopt;
    };
    s.subscribeWarmup = [guard](QObject *context, std::function<void()> onChange) {
        if (guard)
            QObject::connect(guard, &KestrevanBackendService::voiceWarmupChanged, context, std::move(onChange));
    };
    s.canRetry = [guard] { return guard && guard->canRetryCoach(); };
    s.retry = [guard] {
        if (guard)
            guard->retryCoach();
    };
    s.updater = updater;
    return s;
}

QString titleBarReconnectingLabel(std::optional<CoachRecoveryCause> cause)
{
    // An empty cause equals none of these values, so it ends at the general text at the bottom.
    if (cause == CoachRecoveryCause::hung)
        return QStringLiteral("Coach not responding: reconnecting…");
    if (cause == CoachRecoveryCause::wontStart || cause == CoachRecoveryCause::wontLaunch
        || cause == CoachRecoveryCause::pluginLoop)
        return QStringLiteral("Coach restarting…");
    return QStringLiteral("Coach stopped: reconnecting…");
}

QString coachReadyToInstallTooltip(const std::optional<QString> &version)
{
    if (version)
        return QStringLiteral("Coach update v") + *version + QStringLiteral(" ready: click to install or defer");
    return QStringLiteral("Coach update ready: click to install or defer");
}

QString coachInstallNowLabel(const std::optional<QString> &version)
{
    return QStringLiteral("Install Coach update v") + version.value_or(QStringLiteral("?")) + QStringLiteral(" now");
}

// The order of the tests is the priority, and the first match wins. An install step hides
// lifecycle trouble, so a reconnecting coach during an install gives row 1, not 2. Lifecycle
// trouble in turn hides downloads and failures, so reconnecting during a download gives row 2, not
// 8. The result depends on the inputs and the theme style alone.
CoachIconDecision decideCoachIcon(const CoachIconInputs &in)
{
    const TitleBarStatusStyle &st = titleBarStatusStyle();
    const CoachUpdaterState u = in.updater;
    const CoachLifecycle l = in.lifecycle;
    if (isCoachUpdateInstallStep(u))
        return plain(1, st.quiet, QStringLiteral("Installing Coach update (this can take a few minutes)…"));
    if (l == CoachLifecycle::reconnecting)
        return plain(2, st.attention, titleBarReconnectingLabel(in.cause));
    // Must come before the plain degraded test, which would otherwise catch this case and offer no
    // retry.
    if (l == CoachLifecycle::degraded && in.canRetry)
        return plain(3, st.attention,
                     QStringLiteral("Coach unavailable: automatic restart is paused. Click to retry."), true);
    if (l == CoachLifecycle::degraded)
        return plain(4, st.attention, QStringLiteral("Coach unavailable. Restart Kestrevan to try again."));
    if (isQuiet(u)) {
        // Reconnecting and degraded have been handled above, so this is a coach in some other
        // state short of ready. The icon is then left out.
        if (l != CoachLifecycle::ready) {
            CoachIconDecision none;
            none.row = 5;
            return none;
        }
        if (in.warmup && in.warmup->isActive()) {
            CoachIconDecision d = plain(6, st.quiet, in.warmup->tooltip());
            d.kind = CoachIconKind::warmup;
            d.warmupLabel = in.warmup->label();
            return d;
        }
        return plain(7, st.quiet, kConnected);
    }
    if (isFetching(u)) {
        // A progress of 0.427 reads 43%, and 0.004 already reads 0% rather than "preparing", since
        // the test is on the unrounded value.
        const QString text = in.progress > 0
                                 ? QStringLiteral("Coach update downloading (%1%)").arg(std::lround(in.progress * 100))
                                 : QStringLiteral("Coach update preparing…");
        return plain(8, st.quiet, text);
    }
    if (u == CoachUpdaterState::readyToInstall) {
        CoachIconDecision d;
        d.row = 9;
        d.kind = CoachIconKind::readyToInstall;
        d.color = st.attention;
        d.tooltip = coachReadyToInstallTooltip(in.updateVersion);
        return d;
    }
    if (u == CoachUpdaterState::installCompleted) {
        CoachIconDecision d;
        d.row = 10;
        d.kind = CoachIconKind::completed;
        d.color = st.quiet;
        d.tooltip = QStringLiteral("Coach updated to v") + in.installedVersion.value_or(QString());
        return d;
    }
    // The other groups have returned by now. In a release build the assertion is gone, and a state
    // from no group would show as a failure.
    Q_ASSERT(isFailed(u));
    return plain(11, st.attention,
                 QStringLiteral("Coach update failed: ") + in.lastError.value_or(QStringLiteral("Coach update failed"))
                     + QStringLiteral("\n(Will retry on next app launch.)"));
}

// ---- TitleBarCoachIcon

TitleBarCoachIcon::TitleBarCoachIcon(TitleBarCoachSources sources, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("titleBar.coachStatus"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_sources.lifecycle)
        connect(m_sources.lifecycle, &CoachLifecycleNotifier::changed, this, &TitleBarCoachIcon::rebuild);
    if (m_sources.updater)
        connect(m_sources.updater, &CoachUpdaterService::changed, this, &TitleBarCoachIcon::rebuild);
    if (m_sources.subscribeWarmup)
        m_sources.subscribeWarmup(this, [this] { rebuild(); });
    rebuild();
}

CoachIconInputs TitleBarCoachIcon::read() const
{
    CoachIconInputs in;
    if (const CoachUpdaterService *u = m_sources.updater) {
        in.updater = u->state();
        in.progress = u->downloadProgress();
        in.lastError = u->lastError();
        in.updateVersion = u->updateVersion();
        in.installedVersion = u->installedVersion();
    }
    if (const CoachLifecycleNotifier *l = m_sources.lifecycle) {
        in.lifecycle = l->value();
        in.cause = l->cause();
    }
    if (m_sources.warmup)
        in.warmup = m_sources.warmup();
    // The function is tested first because calling an empty std::function throws.
    in.canRetry = m_sources.canRetry && m_sources.canRetry();
    return in;
}

TitleBarButton *TitleBarCoachIcon::button() const
{
    auto *content = dynamic_cast<CoachContent *>(m_content);
    // isVisibleTo ignores whether the icon itself is on screen: it asks if the button would show
    // along with it. The result is null after Completed has hidden its button.
    return content && content->button()->isVisibleTo(const_cast<TitleBarCoachIcon *>(this)) ? content->button()
                                                                                               : nullptr;
}

QWidget *TitleBarCoachIcon::warmupLabel() const
{
    auto *content = dynamic_cast<CoachContent *>(m_content);
    return content && content->label()->isVisibleTo(const_cast<TitleBarCoachIcon *>(this)) ? content->label()
                                                                                              : nullptr;
}

QMenu *TitleBarCoachIcon::installMenu() const
{
    // Null in any other form, and also before the menu's first opening.
    auto *ready = dynamic_cast<ReadyToInstall *>(m_content);
    return ready ? ready->menu() : nullptr;
}

QSize TitleBarCoachIcon::sizeHint() const
{
    return m_entrance ? m_entrance->sizeHint() : QSize(0, 0);
}

void TitleBarCoachIcon::rebuild()
{
    m_decision = decideCoachIcon(read());
    if (m_decision.kind == CoachIconKind::none) {
        // m_content lies inside the entrance, so both pointers are cleared together; a stale one
        // would pass the test below at the next rebuild.
        delete m_entrance;
        m_entrance = nullptr;
        m_content = nullptr;
        m_contentKind = CoachIconKind::none;
        updateGeometry();
        return;
    }
    // A fresh content when the form changes; the same one (and its timer) while it stays.
    if (!m_content || m_contentKind != m_decision.kind) {
        QWidget *content = nullptr;
        const CoachIconInputs in = read();
        switch (m_decision.kind) {
        case CoachIconKind::readyToInstall:
            content = new ReadyToInstall(m_sources.updater, nullptr);
            break;
        case CoachIconKind::completed:
            content = new Completed(in.installedVersion.value_or(QString()), in.lifecycle == CoachLifecycle::ready,
                                    nullptr);
            break;
        default:
            // The plain and warmup kinds are separate forms although both use CoachContent, so
            // moving between them makes a new widget.
            content = new CoachContent(nullptr);
            break;
        }
        m_content = content;
        m_contentKind = m_decision.kind;
        // The entrance is kept when just the form changes, so the scale-in, which runs the first
        // time it shows, is not repeated.
        if (!m_entrance) {
            m_entrance = new TitleBarStatusEntrance(content, this);
            layout()->addWidget(m_entrance);
            m_entrance->show();
        } else {
            m_entrance->setChild(content);
            // A widget added to a parent that is already visible stays hidden until it is shown.
            content->show();
        }
    }
    switch (m_decision.kind) {
    case CoachIconKind::plain:
    case CoachIconKind::warmup: {
        auto *content = static_cast<CoachContent *>(m_content);
        std::function<void()> action;
        if (m_decision.retries) {
            // A copy of the function goes into the action, so the button does not reach back into
            // this icon. Without retries the action stays empty and coachButton fills it in.
            auto retry = m_sources.retry;
            action = [retry] {
                if (retry)
                    retry();
            };
        }
        content->button()->setOptions(coachButton(m_decision.tooltip, m_decision.color, std::move(action)));
        content->showLabel(m_decision.kind == CoachIconKind::warmup ? std::optional<QString>(m_decision.warmupLabel)
                                                                     : std::nullopt);
        break;
    }
    case CoachIconKind::readyToInstall:
        static_cast<ReadyToInstall *>(m_content)->configure();
        break;
    case CoachIconKind::completed: {
        const CoachIconInputs in = read();
        // Runs for a new content as well as a kept one; a kept one retains its timer and whether
        // it has expired.
        static_cast<Completed *>(m_content)->set(in.installedVersion.value_or(QString()),
                                                  in.lifecycle == CoachLifecycle::ready);
        break;
    }
    case CoachIconKind::none:
        break;
    }
    // From the inside out, since the size hint of each level rests on the one within it.
    m_content->updateGeometry();
    m_entrance->updateGeometry();
    updateGeometry();
}

// ---- TitleBarUpdateIcon

QString updateIconTooltip(const std::optional<QString> &binaryTargetVersion)
{
    if (binaryTargetVersion)
        return QStringLiteral("Kestrevan ") + *binaryTargetVersion + QStringLiteral(" is ready: restart to update");
    return QStringLiteral("Update ready: restart to apply");
}

TitleBarUpdateIcon::TitleBarUpdateIcon(TitleBarUpdateSources sources, QWidget *parent)
    : QWidget(parent),
      m_codePush(sources.codePush),
      m_binary(sources.binary)
{
    setObjectName(QStringLiteral("titleBar.updateStatus"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_codePush)
        connect(m_codePush, &UpdateService::changed, this, &TitleBarUpdateIcon::rebuild);
    if (m_binary)
        connect(m_binary, &BinaryUpdateService::changed, this, &TitleBarUpdateIcon::rebuild);
    rebuild();
}

TitleBarUpdateIcon::~TitleBarUpdateIcon()
{
    // The layer is a child of the host window, not of this icon, so it would otherwise stay
    // behind.
    removeCard();
}

bool TitleBarUpdateIcon::isReady() const
{
    return UpdatePopover::binaryReady(m_binary) || (m_codePush && m_codePush->state() == UpdateState::ready);
}

TitleBarButton *TitleBarUpdateIcon::button() const
{
    return m_entrance ? static_cast<TitleBarButton *>(m_entrance->child()) : nullptr;
}

UpdatePopover *TitleBarUpdateIcon::card() const
{
    return m_card;
}

QSize TitleBarUpdateIcon::sizeHint() const
{
    return m_entrance ? m_entrance->sizeHint() : QSize(0, 0);
}

void TitleBarUpdateIcon::rebuild()
{
    if (!isReady()) {
        delete m_entrance;
        m_entrance = nullptr;
        updateGeometry();
        if (m_layer) {
            // After the current event, as the bar settles.
            QPointer<TitleBarUpdateIcon> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    // Asked again because an update may have become ready before the queued call
                    // runs; the open card then stays.
                    if (self && !self->isReady())
                        self->removeCard();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    TitleBarButtonOptions o;
    o.glyph = TitleBarGlyph::update;
    o.tooltip = updateIconTooltip(std::nullopt);
    o.onPressed = [this] { toggleCard(); };
    o.width = kButtonWidth;
    o.iconSize = kStatusIconSize;
    o.color = titleBarStatusStyle().update;
    o.hoverColor = titleBarStatusStyle().update;
    o.dotColor = titleBarStatusStyle().update;
    o.lift = true;
    o.key = QStringLiteral("titleBar.update");
    if (m_entrance) {
        button()->setOptions(std::move(o));
        return;
    }
    m_entrance = new TitleBarStatusEntrance(new TitleBarButton(std::move(o)), this);
    layout()->addWidget(m_entrance);
    m_entrance->show();
    updateGeometry();
}

void TitleBarUpdateIcon::toggleCard()
{
    if (m_layer)
        closeCard();
    else
        openCard();
}

void TitleBarUpdateIcon::openCard()
{
    // Keeps a second layer from being stacked on the first. The card also needs the code push
    // service, which is dereferenced below.
    if (m_layer || !m_codePush)
        return;
    QWidget *host = WindowChrome::of(this);
    if (!host)
        host = window();
    // A transparent layer over the whole window: a click anywhere outside the card closes it.
    auto *layer = new QWidget(host);
    layer->setObjectName(QStringLiteral("titleBar.updateCardLayer"));
    layer->setGeometry(host->rect());
    // The layer's filter catches clicks outside the card. The host's filter follows its size,
    // because the layer is in no layout and would keep its first geometry.
    layer->installEventFilter(this);
    host->installEventFilter(this);
    // The card's callback goes through a guarded pointer, in case it runs after the icon is
    // destroyed.
    QPointer<TitleBarUpdateIcon> self(this);
    m_card = new UpdatePopover(
        [self] {
            if (self)
                self->removeCard();
        },
        m_binary, *m_codePush, layer);
    // Set before placeCard, which does nothing unless both layer and card are there. Placing
    // before show avoids a first frame at the wrong spot.
    m_layer = layer;
    placeCard();
    layer->show();
    layer->raise();
}

void TitleBarUpdateIcon::closeCard()
{
    // Leaves the closing to the card, whose callback from openCard then removes the layer. With no
    // card the layer goes directly.
    if (m_card)
        m_card->closeCard();
    else
        removeCard();
}

void TitleBarUpdateIcon::removeCard()
{
    if (m_layer) {
        if (QWidget *host = m_layer->parentWidget())
            host->removeEventFilter(this);
        m_layer->hide();
        // Deleted later because this can run from the card's own callback or during a click on the
        // layer, while their code is still on the stack. Hiding it first takes it off the screen
        // at once.
        m_layer->deleteLater();
    }
    // Cleared right away, so a new card can open before the old layer is deleted, and a second
    // call finds nothing to remove.
    m_layer = nullptr;
    m_card = nullptr;
}

void TitleBarUpdateIcon::placeCard()
{
    if (!m_layer || !m_card)
        return;
    QWidget *host = m_layer->parentWidget();
    m_layer->setGeometry(host->rect());
    m_card->resize(m_card->sizeHint());
    TitleBarButton *anchor = button();
    // While the icon has no button or is not on screen, the card is hidden but its layer stays; a
    // later call can bring it back.
    const bool onScreen = anchor && anchor->isVisible();
    m_card->setVisible(onScreen);
    if (!onScreen)
        return;
    // The card's top-right corner 4 px below the icon's bottom-right corner.
    const QPoint corner = anchor->mapTo(host, QPoint(anchor->width(), anchor->height()));
    // With the icon's corner at (900, 32), zoom 1 and a card 320 wide, it goes to (580, 36).
    m_card->move(corner.x() - m_card->width(), corner.y() + zoomedPx(kCardGap));
}

bool TitleBarUpdateIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (m_layer && watched == m_layer && event->type() == QEvent::MouseButtonPress) {
        closeCard();
        return true;
    }
    // A layout request counts as well as a resize, since either can move the icon the card hangs
    // from.
    if (m_layer && watched == m_layer->parentWidget()
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeCard();
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrevan
