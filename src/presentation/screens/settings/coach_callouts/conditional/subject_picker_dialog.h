#pragma once

#include "core/callout_rules/condition_drafts.h"
#include "core/theme/conditional_rule_styles.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QFuture>
#include <QMetaType>
#include <QPointer>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

Q_DECLARE_METATYPE(kestrevan::DraftCondition)

namespace kestrevan {

class SettingsField;
class StyledText;

// One pickable subject: the fresh condition it gives and its label.
struct SubjectPickerEntry {
    DraftCondition draft;
    QString label;
};

struct SubjectPickerGroup {
    QString title;
    QList<SubjectPickerEntry> entries;
};

// A row of the picker that takes a tap: its hover fill (no splash) under what it paints.
class SubjectPickerRow : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kPadding = 8;

    explicit SubjectPickerRow(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    virtual void paintRow(QPainter &painter, const QRectF &inner) = 0;

    ConditionalRuleStyle m_style;

private:
    std::function<void()> m_onTap;
};

// A subject's row: its label in the control style.
class SubjectOptionRow final : public SubjectPickerRow {
    Q_OBJECT

public:
    SubjectOptionRow(QString label, std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintRow(QPainter &painter, const QRectF &inner) override;

private:
    QString m_label;
};

// A titled group of options that its header opens and closes: the drop-down arrow (turned a
// quarter back while closed), the title in capitals and the count; the options follow, indented,
// while it is open.
class CollapsibleGroup final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kArrowSize = 20;
    static constexpr int kIndent = 12;

    // Takes the options over.
    CollapsibleGroup(const QString &title, int count, QList<QWidget *> children, bool initiallyOpen,
                     QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    int count() const { return m_count; }
    bool isOpen() const { return m_open; }
    void toggle();
    PressableWidget *header() const { return m_header; }
    QWidget *options() const { return m_options; }

private:
    class Header;

    QString m_title;
    int m_count;
    bool m_open;
    PressableWidget *m_header;
    QWidget *m_options;
};

// "Pick a subject": the coach's facts and the items, searched by their labels and shown in
// collapsible groups. Tapping one closes the dialog with a fresh condition for it.
class SubjectPickerDialog final : public SettingsDialog {
    Q_OBJECT

public:
    static constexpr double kMinWidth = 320;
    static constexpr double kMaxWidth = 440;
    static constexpr double kWidthShare = 0.8;
    static constexpr double kHeight = 460;
    static constexpr int kListGap = 8;
    static constexpr double kSearchIconSize = 18;
    static inline const QString kTitle = QStringLiteral("Pick a subject");
    static inline const QString kSearchHint = QStringLiteral("Search anything\u2026");
    static inline const QString kNoMatches = QStringLiteral("No matches. Try another name.");

    // `windowWidth` in design units: the content takes 0.8 of it, within 320..440.
    SubjectPickerDialog(FactCatalog catalog, double windowWidth, QWidget *parent = nullptr);

    // The group a catalog group goes to: "Items", "Hero", "Player", "Map" or "Other".
    static QString _titleCase(const QString &group);
    // The entries matching `search` (trimmed, any case; empty keeps all) in their groups, in
    // the groups' order; items before facts, each in catalog order.
    static QList<SubjectPickerGroup> _group(const FactCatalog &catalog, const QString &search);
    static double contentWidthFor(double windowWidth);

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    SettingsField *searchField() const { return m_field; }
    QList<CollapsibleGroup *> groups() const;
    // The "No matches" line while it shows.
    StyledText *noMatches() const;

private:
    struct Parts;
    SubjectPickerDialog(Parts parts, FactCatalog catalog, QWidget *parent);
    void rebuildList();

    FactCatalog m_catalog;
    QString m_search;
    SettingsField *m_field;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_list;
};

// Opens the picker over the window of `context`; completes with the picked subject's fresh
// condition, or none on Cancel or a dismissal.
QFuture<std::optional<DraftCondition>> showSubjectPicker(QWidget *context, const FactCatalog &catalog);

// The window of `context`'s width in design units, for the editor's dialogs.
double conditionalDialogWindowWidth(const QWidget *context);

} // namespace kestrevan
