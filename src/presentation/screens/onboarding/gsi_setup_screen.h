#pragma once

#include "presentation/providers/gsi_setup_provider.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace kestrevan {

namespace platform {
class FilePicker;
}

class MarkLoader;
class NonDismissibleDialog;

// The dialogs of the set-up screen, and what their buttons do.
enum class GsiSetupDialog { Permission, NotFound, NotADotaFolder, Connected };
enum class GsiSetupAction { Allow, TryAgain, SelectFolder, SelectAgain, Understand };

// What the set-up screen works with; the composition root fills it. Absent parts are not used.
struct GsiSetupScreenServices {
    GsiSetupProvider *provider = nullptr;
    platform::FilePicker *picker = nullptr;
    std::function<void(const QString &location)> go{};
};

// The "One more step" panel of the connected dialog: an amber rule on its left edge, the eyebrow
// and the instructions to turn on match data sharing in the game.
class GsiNotePanel final : public QWidget {
    Q_OBJECT

public:
    static const QStringList &lines();

    explicit GsiNotePanel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "/gsi-setup": puts the game-state integration file into the Dota 2 folder on the first run. The
// user only grants permission; the screen leads through non-dismissible dialogs (permission, not
// found, not a Dota 2 folder, connected) until the set-up is recorded, then goes to
// "/performance-profile". There is no skip and no way back.
class GsiSetupScreen final : public QWidget {
    Q_OBJECT

public:
    explicit GsiSetupScreen(GsiSetupScreenServices services = {}, QWidget *parent = nullptr);
    ~GsiSetupScreen() override;

    // A dialog with its buttons; each button closes the dialog first, then hands its action on.
    static NonDismissibleDialog *buildDialog(GsiSetupDialog dialog, std::function<void(GsiSetupAction)> act);
    // The loader's label in each step; none where no loader shows.
    static std::optional<QString> loaderLabelFor(GsiSetupState state);

    // The dialog this screen has open, if any.
    std::optional<GsiSetupDialog> openDialog() const;
    // The loader under the header, while a step runs.
    MarkLoader *loader() const { return m_loader; }

    // The entry step; runs once, on its own after the first paint.
    void start();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void resolveServices();
    void showDialog(GsiSetupDialog dialog);
    void act(GsiSetupAction action);
    void performSetup();
    void browseForDotaFolder();
    void confirmAndLeave();
    void showOutcome();
    void refreshLoader();

    GsiSetupScreenServices m_with;
    QPointer<GsiSetupProvider> m_provider;
    bool m_painted = false;
    bool m_started = false;
    QVBoxLayout *m_loaderSlot = nullptr;
    MarkLoader *m_loader = nullptr;
    QPointer<QWidget> m_dialog;
    std::optional<GsiSetupDialog> m_dialogKind;
};

} // namespace kestrevan
