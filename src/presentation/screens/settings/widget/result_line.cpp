#include "presentation/screens/settings/widget/result_line.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/utils/timer.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace {

const QString kNoneKey = QStringLiteral("none");

// The text, padded 6 px above.
class LineView final : public QWidget {
public:
    LineView(const QString &text, QRgb color)
    {
        setObjectName(text);
        auto *column = new QVBoxLayout(this);
        setZoomedMargins(column, QMargins(0, ResultLine::kTopPadding, 0, 0));
        column->setSpacing(0);
        auto *label = new StyledText(text, {}, this);
        label->followStyle([color] { return AppTextStyles::small().withColor(color); });
        label->setObjectName(QStringLiteral("settings-result-line"));
        column->addWidget(label);
    }
};

class EmptyView final : public QWidget {
public:
    EmptyView() { setObjectName(kNoneKey); }
    QSize sizeHint() const override { return {0, 0}; }
};

} // namespace

ResultLineController::ResultLineController(QObject *parent)
    : QObject(parent), m_style(AppTheme::darkTheme()->settings.resultLine), m_color(m_style.text)
{
}

ResultLineController::~ResultLineController()
{
    dispose();
}

bool ResultLineController::isClearPending() const
{
    return m_clear && m_clear->isActive();
}

void ResultLineController::cancelClear()
{
    if (m_clear) {
        m_clear->stop();
        // It may be the timer whose signal is being delivered.
        m_clear->deleteLater();
        m_clear = nullptr;
    }
}

void ResultLineController::show(const QString &text, bool error)
{
    if (m_disposed)
        return;
    cancelClear();
    m_text = text;
    m_color = error ? m_style.error : m_style.text;
    emit changed();
    auto *timer = new Timer(this);
    timer->setSingleShot(true);
    connect(timer, &Timer::timeout, this, [this] {
        m_text.reset();
        emit changed();
        cancelClear();
    });
    m_clear = timer;
    timer->start(kShowFor);
}

void ResultLineController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelClear();
}

ResultLine::ResultLine(ResultLineController *controller, QWidget *parent)
    : CrossFadeSwitcher(Qt::AlignCenter, parent), m_controller(controller)
{
    if (controller)
        connect(controller, &ResultLineController::changed, this, &ResultLine::rebuild);
    rebuild();
}

SwitchTransition ResultLine::transition(bool reduced)
{
    SwitchTransition t;
    t.inDuration = kIncoming;
    t.outDuration = kOutgoing;
    t.inCurve = MotionCurves::enter();
    t.outCurve = MotionCurves::standardAccelerate();
    // Both directions slide over half the line's height; reduced motion keeps only the fade.
    if (!reduced)
        t.offset = [](double value, bool, double height) { return (1.0 - value) * 0.5 * height; };
    return t;
}

void ResultLine::rebuild()
{
    const std::optional<QString> text = m_controller ? m_controller->text() : std::nullopt;
    const SwitchTransition t = transition(MotionEnvironment::reduced(this));
    if (!text) {
        switchTo(new EmptyView, kNoneKey, t);
        return;
    }
    // The text is the identity (kept apart from the empty line's key).
    switchTo(new LineView(*text, m_controller->color()), QStringLiteral("text:") + *text, t);
}

} // namespace kestrevan
