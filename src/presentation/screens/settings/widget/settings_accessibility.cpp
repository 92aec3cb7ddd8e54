#include "presentation/screens/settings/widget/settings_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace kestrevan {

namespace {

class AccessibleSettingsButton final : public QAccessibleWidget {
public:
    AccessibleSettingsButton(QWidget *widget, const SettingsButtonNode *node)
        : QAccessibleWidget(widget, QAccessible::Button), m_node(node)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !m_node->nodeEnabled();
        s.focusable = m_node->nodeEnabled();
        if (const std::optional<bool> selected = m_node->nodeSelected()) {
            s.selectable = true;
            s.selected = *selected;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return m_node->nodeLabel();
        return QAccessibleWidget::text(t);
    }

private:
    const SettingsButtonNode *m_node;
};

QAccessibleInterface *settingsFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (const auto *node = dynamic_cast<const SettingsButtonNode *>(widget))
        return new AccessibleSettingsButton(widget, node);
    return nullptr;
}

} // namespace

void SettingsButtonNode::installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(settingsFactory);
}

} // namespace kestrevan
