/*
 * Builds and opens the dialog that warns about overlapping callouts, and turns the way it closes
 * into an optional answer. showCalloutClashDialog stacks one self-painted CalloutClashRow per
 * listed clash, adds a summary line for the rest, and passes that column with two answer buttons
 * to a SettingsDialog. DialogRoute opens the dialog, and a continuation on its future maps the
 * untyped result to true, false or none. The rows hold a copy of their clash and compute their
 * texts from it on demand.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_styles.h"
#include "core/theme/text_painter.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

constexpr int kClashRowGap = 6;

} // namespace

CalloutClashRow::CalloutClashRow(CalloutClash clash, QWidget *parent) : QWidget(parent), m_clash(std::move(clash))
{
    setObjectName(QStringLiteral("callout-clash-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The row paints its texts itself, so a screen reader gets them only from this name. It holds
    // the whole label, even when the painted one is cut.
    setAccessibleName(timeText() + QLatin1Char(' ') + m_clash.label);
}

QString CalloutClashRow::timeText() const
{
    return formatMmss(m_clash.atSeconds);
}

// Depends on the current width, so paintEvent asks again on every paint. A row 200 wide leaves 200
// - 52 = 148 for the label; a row narrower than the time column is clamped to 0 instead of passing
// a negative width.
QString CalloutClashRow::visibleLabel() const
{
    const QFontMetricsF metrics(AppTextStyles::small().font());
    return metrics.elidedText(m_clash.label, Qt::ElideRight, std::max(0.0, width() - kTimeColumn));
}

QSize CalloutClashRow::sizeHint() const
{
    const double height = std::max(AppTextStyles::number().lineHeight(), AppTextStyles::small().lineHeight());
    // Asks for room for the uncut label. Rounding up below keeps a fractional text width from
    // being truncated by the cast to int.
    const double width = kTimeColumn + TextPainter::width(AppTextStyles::small(), m_clash.label);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Only the time column is required, so a layout may squeeze the row below its hint and the label
// gives way first.
QSize CalloutClashRow::minimumSizeHint() const
{
    return {static_cast<int>(kTimeColumn), sizeHint().height()};
}

void CalloutClashRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle time = AppTextStyles::number().withColor(calloutStyle().clashTime);
    TextPainter::draw(painter, QRectF(0, 0, kTimeColumn, height()), Qt::AlignLeft | Qt::AlignVCenter, timeText(),
                      time);
    TextPainter::draw(painter, QRectF(kTimeColumn, 0, width() - kTimeColumn, height()),
                      Qt::AlignLeft | Qt::AlignVCenter, visibleLabel(), AppTextStyles::small());
}

QString calloutClashMessage(qsizetype count)
{
    // One clash reads "another callout", while 3 read "3 other callouts".
    const QString others =
        count == 1 ? QStringLiteral("another callout") : QStringLiteral("%1 other callouts").arg(count);
    return QStringLiteral("This reminder fires within %1s of %2. The coach speaks one at a time, so overlapping "
                          "ones are delayed.")
        .arg(kCalloutClashWindowSeconds)
        .arg(others);
}

QFuture<std::optional<bool>> showCalloutClashDialog(QWidget *context, const QList<CalloutClash> &clashes)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("callout-clash-list"));
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kClashRowGap);
    for (qsizetype i = 0; i < std::min<qsizetype>(clashes.size(), kCalloutClashRowsShown); ++i)
        column->addWidget(new CalloutClashRow(clashes[i]));
    // With 9 clashes the loop above adds 6 rows and this line says "and 3 more"; with exactly 6 no
    // line is added.
    if (clashes.size() > kCalloutClashRowsShown) {
        auto *more = new StyledText(QStringLiteral("and %1 more").arg(clashes.size() - kCalloutClashRowsShown));
        more->setObjectName(QStringLiteral("callout-clash-more"));
        more->followStyle(&AppTextStyles::small);
        column->addWidget(more);
    }

    // Each closer carries the answer of one button. It comes before its button, which needs the
    // closer's action to be built, and is then bound to the finished button.
    const CalloutDialogCloser keepCloser(true);
    CustomButton *keep = keepCloser.bind(calloutTextButton(QStringLiteral("Keep overlap"), keepCloser.action(), true));
    keep->setObjectName(QStringLiteral("callout-clash-keep"));
    const CalloutDialogCloser changeCloser(false);
    CustomButton *change = changeCloser.bind(CustomButton::primary(
        changeCloser.action(), {.text = QStringLiteral("Change time"), .size = ButtonSize::Small}));
    change->setObjectName(QStringLiteral("callout-clash-change"));

    SettingsDialogOptions options;
    options.title = QStringLiteral("Times overlap");
    options.body = calloutClashMessage(clashes.size());
    options.content = list;
    options.actions = {keep, settingsDialogGap(), change};
    auto *dialog = new SettingsDialog(options);
    dialog->setObjectName(QStringLiteral("callout-clash-dialog"));
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, dialog, route).then([](const QVariant &result) -> std::optional<bool> {
        // This test must come before toBool(), which also gives false for an invalid QVariant: a
        // dismissed dialog would otherwise read as "Change time".
        if (!result.isValid())
            return std::nullopt;
        return result.toBool();
    });
}

} // namespace kestrevan
