#pragma once

#include "presentation/widgets/custom/custom_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

namespace kestrevan {

class EmptyState;
class StyledText;
struct TextStyle;

// A user-rule tab's body while its rules first load: the mark loader, centred.
QWidget *calloutTabLoadingBody(const QString &text, double size);

// Takes a tab's old views out at once and deletes them later: they may hold the sender of what
// brought the rebuild (a switch).
void retireCalloutTabViews(std::initializer_list<QPointer<QWidget> *> views);

// A title over its subtitle in the small style, 2 apart.
class CalloutTitleBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSubtitleGap = 2;

    CalloutTitleBlock(const QString &title, TextStyle (*titleStyle)(), const QString &subtitle,
                      QWidget *parent = nullptr);

    StyledText *titleText() const { return m_title; }
    StyledText *subtitleText() const { return m_subtitle; }

private:
    StyledText *m_title;
    StyledText *m_subtitle;
};

// A tab's header: the title over the subtitle (2 apart) taking the free width, then 12 of space
// and the trailing component (the tab's buttons).
class CalloutSectionHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTrailingGap = 12;

    // The header takes `trailing` over; it may be none.
    CalloutSectionHeader(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent = nullptr);

    CalloutTitleBlock *texts() const { return m_texts; }
    QWidget *trailing() const { return m_trailing; }

private:
    CalloutTitleBlock *m_texts;
    QPointer<QWidget> m_trailing;
};

// The primary button that adds a callout. Without an action it is disabled and carries the
// reason, when given, as its tooltip.
class CalloutAddButton : public CustomButton {
    Q_OBJECT

public:
    CalloutAddButton(const QString &label, std::function<void()> onPress,
                     std::optional<QString> disabledReason = std::nullopt, QWidget *parent = nullptr);
};

// A tab's "nothing here" block: the shared empty state on a full-width dark panel.
class CalloutEmptyState : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 24;

    CalloutEmptyState(const QString &title, const QString &body, QWidget *parent = nullptr);

    EmptyState *emptyState() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EmptyState *m_empty;
};

} // namespace kestrevan
