#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

namespace kestrevan {

class InfoHint;
class SettingsChip;
class StyledText;

// "FIRES FOR" with an information hint, over one chip per role ("All roles" first). "All roles"
// is selected for an empty list or one holding "all"; another chip when the list holds its key.
// A tap selects the new list and reports it.
class CalloutRoleSelector : public QWidget {
    Q_OBJECT

public:
    static constexpr double kChipSpacing = 8;
    static constexpr int kEyebrowGap = 8;
    static constexpr int kHintGap = 4;
    static inline const QString kEyebrow = QStringLiteral("FIRES FOR");
    static inline const QString kHint = QStringLiteral(
        "Which roles this reminder plays for. Pick specific positions so a support-only note never fires when "
        "you play carry. \"All roles\" plays every match.");

    CalloutRoleSelector(QStringList roles, std::function<void(const QStringList &roles)> onChanged,
                        QWidget *parent = nullptr);

    // The roles after tapping `key` with `current` selected: "all" gives ["all"]; another key is
    // added to or removed from the specific roles, and none left gives ["all"].
    static QStringList nextRoles(const QStringList &current, const QString &key);
    static bool allSelected(const QStringList &roles);

    const QStringList &roles() const { return m_roles; }
    void setRoles(QStringList roles);
    // The chip of a role key.
    SettingsChip *chip(const QString &key) const;
    InfoHint *hint() const { return m_hint; }

private:
    void tapped(const QString &key);
    void refresh();

    QStringList m_roles;
    std::function<void(const QStringList &)> m_onChanged;
    QList<std::pair<QString, SettingsChip *>> m_chips;
    InfoHint *m_hint;
};

} // namespace kestrevan
