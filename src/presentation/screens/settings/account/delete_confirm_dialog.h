#pragma once

#include "core/theme/settings_row_styles.h"
#include "presentation/screens/settings/account/account_rows.h"

#include <QFuture>
#include <QVariant>
#include <QWidget>

namespace kestrevan {

class ButtonSlot;
class CustomButton;
class SettingsDialog;
class SettingsField;

// The typed confirmation before a destructive account action: the phrase typed into a field
// (kept, trimmed, in the sign-in provider), "Go back" and a red button that is enabled only for
// the exact phrase. A tap outside does not close it.
class DeleteConfirmDialog : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        // "Delete data": closes, forgets the providers' data and signs out; no request is sent.
        data,
        // "Delete account": asks the backend to delete the account, then signs out onto "/login".
        account,
    };

    static constexpr char kDataPhrase[] = "DELETE MY DATA";
    static constexpr char kAccountPhrase[] = "DELETE MY ACCOUNT";

    DeleteConfirmDialog(Kind kind, AccountRowsDependencies dependencies, QWidget *parent = nullptr);

    // Opens the dialog over the window of `context`; completes when it closes.
    static QFuture<QVariant> open(QWidget *context, Kind kind, AccountRowsDependencies dependencies);

    Kind kind() const { return m_kind; }
    bool canSubmit() const;
    SettingsDialog *panel() const { return m_panel; }
    SettingsField *field() const { return m_field; }
    CustomButton *backButton() const;
    CustomButton *submitButton() const;

    // What the red button does.
    void submit();

private:
    void refresh();
    void close();
    void submitData();
    void submitAccount();

    Kind m_kind;
    AccountRowsDependencies m_deps;
    AccountRowsStyle m_style;
    SettingsField *m_field;
    ButtonSlot *m_back;
    ButtonSlot *m_submit;
    SettingsDialog *m_panel;
    std::optional<std::pair<bool, bool>> m_built; // can submit, deleting
};

} // namespace kestrevan
