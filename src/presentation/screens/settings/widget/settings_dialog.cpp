#include "presentation/screens/settings/widget/settings_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <memory>
#include <cmath>

namespace kestrevan {

namespace {

class FixedGap final : public QWidget {
public:
    explicit FixedGap(int width) : m_width(width) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QSize sizeHint() const override { return {zoomedPx(m_width), 0}; }

private:
    int m_width;
};

} // namespace

QWidget *settingsDialogGap(int width)
{
    return new FixedGap(width);
}

SettingsDialog::SettingsDialog(SettingsDialogOptions o, QWidget *parent)
    : Arranged(parent), m_style(AppTheme::darkTheme()->settings.dialog), m_width(o.width)
{
    setObjectName(QStringLiteral("settings-dialog"));
    if (o.eyebrow) {
        m_eyebrow = new StyledText(*o.eyebrow, {}, this);
        m_eyebrow->followStyle(&AppTextStyles::eyebrow);
    }
    m_title = new StyledText(o.title, {}, this);
    m_title->followStyle(&AppTextStyles::title);
    m_title->setVisible(!o.title.isEmpty());
    if (o.body) {
        m_body = new StyledText(*o.body, {}, this);
        m_body->followStyle(&AppTextStyles::body);
    }
    if (o.content) {
        m_content = o.content;
        o.content->setParent(this);
    }
    for (QWidget *action : o.actions) {
        if (!action)
            continue;
        action->setParent(this);
        m_actions.append(action);
    }
    UiScale::follow(this, [this] { setMaximumWidth(static_cast<int>(std::round(zoomed(m_width)))); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QWidget *> SettingsDialog::actions() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &a : m_actions) {
        if (a)
            out.append(a);
    }
    return out;
}

int SettingsDialog::arrange(int outerWidth, bool apply) const
{
    const int padding = zoomedPx(kPadding);
    const int width = std::max(0, std::min(outerWidth, static_cast<int>(std::round(zoomed(m_width)))) - 2 * padding);
    int y = zoomedPx(kPadding);
    const auto place = [&](QWidget *w, int gapBefore, bool fullWidth) {
        y += gapBefore;
        const int wWidth = fullWidth ? width : std::min(width, std::max(0, w->sizeHint().width()));
        const int h = preferredHeight(w, wWidth);
        if (apply)
            w->setGeometry(zoomedPx(kPadding), y, wWidth, h);
        y += h;
    };
    if (m_eyebrow) {
        place(m_eyebrow, 0, true);
        y += zoomedPx(kEyebrowGap);
    }
    // A dialog without a title starts with its body.
    const bool titled = !m_title->text().isEmpty();
    if (titled)
        place(m_title, 0, true);
    if (m_body)
        place(m_body, titled ? zoomedPx(kBodyGap) : 0, true);
    if (m_content) {
        const bool expands = m_content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        place(m_content, zoomedPx(kContentGap), expands);
    }
    const QList<QWidget *> items = actions();
    if (!items.isEmpty()) {
        y += zoomedPx(kActionsGap);
        // A wrapping row, right-aligned, its items centred on each line.
        QList<QList<QWidget *>> runs{{}};
        int runWidth = 0;
        for (QWidget *item : items) {
            const int w = std::min(width, item->sizeHint().width());
            if (!runs.last().isEmpty() && runWidth + w > width) {
                runs.append(QList<QWidget *>());
                runWidth = 0;
            }
            runs.last().append(item);
            runWidth += w;
        }
        for (int r = 0; r < runs.size(); ++r) {
            if (r > 0)
                y += zoomedPx(kRunSpacing);
            int total = 0;
            int height = 0;
            for (QWidget *item : runs[r]) {
                total += std::min(width, item->sizeHint().width());
                height = std::max(height, item->sizeHint().height());
            }
            int x = zoomedPx(kPadding) + width - total;
            for (QWidget *item : runs[r]) {
                const QSize hint = item->sizeHint();
                const int w = std::min(width, hint.width());
                if (apply)
                    item->setGeometry(x, y + (height - hint.height()) / 2, w, hint.height());
                x += w;
            }
            y += height;
        }
    }
    return y + zoomedPx(kPadding);
}

int SettingsDialog::preferredWidth() const
{
    return static_cast<int>(std::round(zoomed(m_width)));
}

QSize SettingsDialog::minimumSizeHint() const
{
    return {2 * zoomedPx(kPadding), arrange(2 * zoomedPx(kPadding), false)};
}

void SettingsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), zoomed(m_style.radius), zoomed(m_style.radius));
    painter.fillPath(path, QColor::fromRgba(m_style.background));
}

QFuture<bool> showSettingsConfirm(QWidget *context, const QString &message, const QString &title,
                                  const QString &confirmLabel, bool destructive)
{
    // Each button closes the route that shows it; it learns its own address once it exists.
    const auto closer = [](bool result) {
        auto self = std::make_shared<QPointer<QWidget>>();
        return std::make_pair(self, [self, result] {
            if (*self)
                closeDialogOf(*self, result);
        });
    };

    auto [cancelSelf, cancelAction] = closer(false);
    CustomButtonOptions cancelOptions;
    cancelOptions.text = QStringLiteral("Cancel");
    cancelOptions.onPressed = cancelAction;
    cancelOptions.variant = ButtonVariant::Text;
    cancelOptions.size = ButtonSize::Small;
    auto *cancelButton = new CustomButton(cancelOptions);
    cancelButton->setObjectName(QStringLiteral("settings-confirm-cancel"));
    *cancelSelf = cancelButton;

    auto [confirmSelf, confirmAction] = closer(true);
    CustomButton *confirmButton;
    if (destructive) {
        const SettingsDialogStyle &st = AppTheme::darkTheme()->settings.dialog;
        CustomButtonOptions o;
        o.text = confirmLabel;
        o.onPressed = confirmAction;
        o.size = ButtonSize::Small;
        o.variant = ButtonVariant::Filled;
        o.backgroundColor = st.destructiveFill;
        o.textColor = st.destructiveInk;
        confirmButton = new CustomButton(o);
    } else {
        PrimaryButtonOptions o;
        o.text = confirmLabel;
        o.size = ButtonSize::Small;
        confirmButton = CustomButton::primary(confirmAction, o);
    }
    confirmButton->setObjectName(QStringLiteral("settings-confirm-confirm"));
    *confirmSelf = confirmButton;

    SettingsDialogOptions options;
    options.title = title;
    options.body = message;
    options.actions = {cancelButton, settingsDialogGap(), confirmButton};
    options.width = 440;
    auto *dialog = new SettingsDialog(options);

    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    route.dismissible = true;
    return DialogRoute::open(context, dialog, route).then([](const QVariant &result) {
        // Dismissed without a choice: no result at all, which counts as "no".
        return result.isValid() && result.toBool();
    });
}

} // namespace kestrevan
