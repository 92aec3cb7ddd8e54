/*
 * Shows a refresh button with a help line under it and locks the button until a given time.
 * rebuild() derives the label, the enabled state and the spoken name from the options and the time
 * left, and syncTicker() keeps a timer alive only while there is time left. Each tick calls
 * rebuild() again, which makes a new button only when something visible about it has changed. New
 * options take the same path as the first ones.
 */
#include "presentation/widgets/shell/refresh_profile_action.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace {

constexpr int kHelpGap = 8;

const QString kRefresh = QStringLiteral("Refresh profile");
const QString kChecking = QStringLiteral("Checking…");

// The kit's filled (light) or outlined button, medium, at the action's fixed width.
CustomButton *makeButton(const QString &text, std::function<void()> onPressed, bool primary, QWidget *parent)
{
    const ThemeData &theme = *AppTheme::darkTheme();
    CustomButtonOptions options;
    options.text = text;
    options.onPressed = std::move(onPressed);
    options.size = ButtonSize::Medium;
    options.width = RefreshProfileAction::kButtonWidth;
    if (primary) {
        options.variant = ButtonVariant::Filled;
        options.backgroundColor = theme.filledButton.background;
        options.textColor = theme.filledButton.foreground;
    } else {
        options.variant = ButtonVariant::Outlined;
        options.isOutlined = true;
        options.backgroundColor = theme.outlinedButton.background;
        options.textColor = theme.outlinedButton.foreground;
        // The theme may define no resting border; the options then keep their own default colour.
        if (theme.outlinedButton.restingSide)
            options.borderColor = theme.outlinedButton.restingSide->color;
    }
    return new CustomButton(std::move(options), parent);
}

} // namespace

RefreshProfileAction::RefreshProfileAction(RefreshProfileActionOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_column(new QVBoxLayout(this)), m_help(new StyledText({}, {}, this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_help->followStyle([] { return AppTextStyles::small(); });
    // The gap and the help line go in first; rebuild() later inserts the button at index 0, above
    // them.
    addZoomedSpacing(m_column, kHelpGap);
    m_column->addWidget(m_help);
    rebuild();
    syncTicker();
}

RefreshProfileAction::~RefreshProfileAction() = default;

void RefreshProfileAction::setOptions(RefreshProfileActionOptions options)
{
    m_options = std::move(options);
    rebuild();
    syncTicker();
}

QString RefreshProfileAction::countdownLabel(std::chrono::milliseconds remaining)
{
    const qint64 ms = std::max<qint64>(remaining.count(), 0);
    // Rounds up, so "0s" is not shown while time is left: 1 ms and 1000 ms both read 1, 1001 ms
    // reads 2.
    return QStringLiteral("Refresh in %1s").arg((ms + 999) / 1000);
}

// Worked out from the end time on each call and not counted down, so late ticks add no error. A
// missing, invalid or past time gives zero, which means the refresh is available.
std::chrono::milliseconds RefreshProfileAction::remaining() const
{
    if (!m_options.availableAt || !m_options.availableAt->isValid())
        return std::chrono::milliseconds::zero();
    const qint64 left = Clock::instance().wallNow().msecsTo(*m_options.availableAt);
    return std::chrono::milliseconds(std::max<qint64>(left, 0));
}

QString RefreshProfileAction::buttonText() const
{
    return m_builtText;
}

// Reports the state of the button as last built, without asking the clock again, so it always
// matches what is on screen.
bool RefreshProfileAction::isRefreshEnabled() const
{
    return m_builtEnabled;
}

QString RefreshProfileAction::accessibilityLabel() const
{
    return m_button ? m_button->accessibleName() : QString();
}

const Timer *RefreshProfileAction::ticker() const
{
    return m_ticker.data();
}

QString RefreshProfileAction::helpText() const
{
    return m_help->text();
}

void RefreshProfileAction::rebuild()
{
    // Read once, so that the label, the enabled state and the spoken text all describe the same
    // moment.
    const std::chrono::milliseconds left = remaining();
    const bool coolingDown = left > std::chrono::milliseconds::zero();
    const bool enabled = !m_options.isChecking && !coolingDown;
    // Checking takes precedence over the countdown, and either one disables the button.
    const QString text = m_options.isChecking ? kChecking : (coolingDown ? countdownLabel(left) : kRefresh);

    // Ticks within the same second give the same text, so the button stays in place and keeps its
    // focus and hover state.
    if (!m_button || text != m_builtText || enabled != m_builtEnabled || m_options.isPrimary != m_builtPrimary) {
        // The kit's button fixes its label and enabled state when it is made.
        std::function<void()> onPressed;
        if (enabled)
            onPressed = [this] {
                // The callback is looked up at the press, not when the button is made. Options
                // that differ only in `onRefresh` therefore take effect without a new button.
                if (m_options.onRefresh)
                    m_options.onRefresh();
            };
        CustomButton *next = makeButton(text, std::move(onPressed), m_options.isPrimary, this);
        if (m_button) {
            delete m_column->replaceWidget(m_button, next); // the old item is ours to free
            m_column->setAlignment(next, Qt::AlignLeft);
            // The rebuild may come from the old button's own press, when `onRefresh` sets new
            // options, so the button must outlive that call. It is hidden meanwhile so as not to
            // stand beside its successor.
            m_button->deleteLater();
            m_button->hide();
        } else {
            m_column->insertWidget(0, next, 0, Qt::AlignLeft);
        }
        m_button = next;
        m_builtText = text;
        m_builtEnabled = enabled;
        m_builtPrimary = m_options.isPrimary;
    }

    // Spoken: the seconds are whole seconds plus one, so 60 s left reads "61".
    const QString spoken = coolingDown && !m_options.isChecking
                               ? QStringLiteral("Refresh profile, available in %1 seconds")
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(left).count() + 1)
                               : text;
    // Set on every rebuild, outside the block above, because the two texts change at different
    // moments: from 60000 to 59999 ms the label stays at 60 while the spoken number drops from 61
    // to 60.
    m_button->setAccessibleName(spoken);

    // Checking comes first, then a failure, and the caller's hint is used only when neither
    // applies.
    m_help->setText(m_options.isChecking  ? QStringLiteral("Checking your profile…")
                    : m_options.hasFailed ? QStringLiteral("We could not check your profile. Try again when the timer ends.")
                                          : m_options.hint);
}

// Can be called at any time: a running ticker is left alone and not restarted, and one that is no
// longer needed is dropped, so there is at most one.
void RefreshProfileAction::syncTicker()
{
    if (remaining() > std::chrono::milliseconds::zero()) {
        if (!m_ticker) {
            // Runs on the same clock that remaining() reads, so ticks and time left belong
            // together.
            m_ticker = new Timer(Clock::instance(), this);
            m_ticker->setInterval(kTick);
            connect(m_ticker, &Timer::timeout, this, &RefreshProfileAction::onTick);
            m_ticker->start();
        }
    } else if (m_ticker) {
        m_ticker->stop();
        m_ticker->deleteLater();
        m_ticker = nullptr;
    }
}

void RefreshProfileAction::onTick()
{
    rebuild();
    if (remaining() == std::chrono::milliseconds::zero() && m_ticker) {
        m_ticker->stop();
        // This code runs inside the ticker's own signal, so the ticker is stopped now and deleted
        // only after control has returned to the event loop.
        m_ticker->deleteLater();
        m_ticker = nullptr;
    }
}

} // namespace kestrevan
