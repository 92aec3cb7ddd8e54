#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CustomButton;
class DisplayText;
class KestrevanMark;

// The shared "nothing here" view: the product mark (48, muted, no glow), the title, the message
// (at most 280 px wide) and, only when both a label and an action are given, a large primary
// button, in one centred column.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMarkSize = 48;
    static constexpr double kMessageMaxWidth = 280;

    EmptyState(const QString &title, const QString &message, std::optional<QString> actionLabel = std::nullopt,
               std::function<void()> onAction = {}, QWidget *parent = nullptr);

    KestrevanMark *mark() const { return m_mark; }
    DisplayText *title() const { return m_title; }
    DisplayText *message() const { return m_message; }
    // None unless both the label and the action were given.
    CustomButton *actionButton() const { return m_action; }

private:
    KestrevanMark *m_mark;
    DisplayText *m_title;
    DisplayText *m_message;
    CustomButton *m_action = nullptr;
};

} // namespace kestrevan
