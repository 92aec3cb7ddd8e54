#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kestrevan {

class AuthProvider;
class CustomButton;
class SettingsRow;
class PerformanceProvider;
class ProfileProvider;

namespace platform {
class UrlLauncher;
}

// What the "ACCOUNT AND DATA" rows and their dialogs work with.
struct AccountRowsDependencies {
    AuthProvider *auth = nullptr;
    PerformanceProvider *performance = nullptr;
    ProfileProvider *profile = nullptr;
    // Opens the data-deletion page; null: the link does nothing.
    platform::UrlLauncher *urls = nullptr;
    // Goes to a location of the router.
    std::function<void(const QString &location)> go{};
};

// Forgets the signed-in player's profile and performance data before a sign-out.
void resetAccountProviders(const AccountRowsDependencies &dependencies);

// The "Delete my data" row: a link to the public data-deletion page and "Delete data", which
// opens the typed confirmation.
class DeleteDataRow : public QWidget {
    Q_OBJECT

public:
    explicit DeleteDataRow(AccountRowsDependencies dependencies, QWidget *parent = nullptr);

    SettingsRow *row() const { return m_row; }
    CustomButton *reviewButton() const { return m_review; }
    CustomButton *deleteButton() const { return m_delete; }

private:
    AccountRowsDependencies m_deps;
    CustomButton *m_review;
    CustomButton *m_delete;
    SettingsRow *m_row;
};

// The "Delete my account" row: "Delete account" opens the typed confirmation; the deletion flow
// starts afresh when the dialog opens and again when it has closed.
class DeleteAccountRow : public QWidget {
    Q_OBJECT

public:
    explicit DeleteAccountRow(AccountRowsDependencies dependencies, QWidget *parent = nullptr);

    SettingsRow *row() const { return m_row; }
    CustomButton *deleteButton() const { return m_delete; }

private:
    AccountRowsDependencies m_deps;
    CustomButton *m_delete;
    SettingsRow *m_row;
};

} // namespace kestrevan
