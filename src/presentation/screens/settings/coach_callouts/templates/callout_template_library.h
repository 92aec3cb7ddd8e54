#pragma once

#include "presentation/screens/settings/coach_callouts/templates/callout_templates.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QFuture>
#include <QWidget>

#include <optional>

namespace kestrevan {

class SettingsTag;
class StyledText;

// One starter callout in the library: the title over its description, and a "Timed" or "Smart"
// tag on the right. A tap closes the library with the template; hovering lights the row.
class CalloutTemplateRow : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kPaddingVertical = 12;
    static constexpr int kPaddingHorizontal = 8;
    static constexpr int kLineGap = 2;
    static constexpr int kTagGap = 12;
    static inline const QString kTimedTag = QStringLiteral("Timed");
    static inline const QString kSmartTag = QStringLiteral("Smart");

    explicit CalloutTemplateRow(CalloutTemplate entry, QWidget *parent = nullptr);

    const CalloutTemplate &entry() const { return m_entry; }
    StyledText *titleText() const { return m_title; }
    StyledText *descriptionText() const { return m_description; }
    SettingsTag *tag() const { return m_tag; }

    // The tap: closes the library showing this row with its template.
    void choose();

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override { choose(); }

private:
    CalloutTemplate m_entry;
    StyledText *m_title;
    StyledText *m_description;
    SettingsTag *m_tag;
};

// The "Starter callouts" dialog: every template as a row, hairlines between, and "Close".
class CalloutTemplateLibrary final : public SettingsDialog {
    Q_OBJECT

public:
    static constexpr double kRowsWidth = 460;
    static inline const QString kTitle = QStringLiteral("Starter callouts");
    static inline const QString kBody =
        QStringLiteral("Proven reminders you can adopt in one tap. Timed ones open the editor so you can "
                       "tweak them first; smart "
                       "ones are added right away and can be edited under Conditional rules.");

    explicit CalloutTemplateLibrary(QWidget *parent = nullptr);

    QList<CalloutTemplateRow *> rows() const;
};

// Opens the library over the window of `context`; completes with the chosen template, or none
// when it was closed without a choice.
QFuture<std::optional<CalloutTemplate>> showCalloutTemplateLibrary(QWidget *context);

} // namespace kestrevan
