#pragma once

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/control/voice_warmup_progress.h"
#include "core/services/coach/status/coach_lifecycle.h"
#include "core/services/coach/updates/coach_updater_service.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QMenu;

namespace kestrevan {

class CoachLifecycleNotifier;
class KestrevanBackendService;
class TitleBarButton;
class TitleBarStatusEntrance;
class UpdatePopover;

// What the coach icon reads. Every source notifies; any may be absent.
struct TitleBarCoachSources {
    QPointer<const CoachLifecycleNotifier> lifecycle;
    std::function<std::optional<VoiceWarmupProgress>()> warmup{};
    // Calls `onChange` on every warm-up change while `context` lives.
    std::function<void(QObject *context, std::function<void()> onChange)> subscribeWarmup{};
    std::function<bool()> canRetry{};
    std::function<void()> retry{};
    QPointer<CoachUpdaterService> updater;

    // The process's coach service and the updater.
    static TitleBarCoachSources from(KestrevanBackendService &backend, CoachUpdaterService *updater);
};

struct TitleBarUpdateSources {
    QPointer<UpdateService> codePush;     // may be absent
    QPointer<BinaryUpdateService> binary; // may be absent
};

// One reading of everything the coach icon depends on.
struct CoachIconInputs {
    CoachUpdaterState updater = CoachUpdaterState::idle;
    double progress = 0;
    std::optional<QString> lastError;
    std::optional<QString> updateVersion;
    std::optional<QString> installedVersion;
    CoachLifecycle lifecycle = CoachLifecycle::stopped;
    std::optional<CoachRecoveryCause> cause;
    std::optional<VoiceWarmupProgress> warmup;
    bool canRetry = false;
};

enum class CoachIconKind {
    none,           // nothing, no space
    plain,          // a coach button, perhaps with an action
    warmup,         // the warm-up count, then a coach button
    readyToInstall, // a coach button that opens the install menu
    completed,      // the installed version for 8 s, then "Coach connected" or nothing
};

struct CoachIconDecision {
    int row = 0; // the rule that decided, 1..11
    CoachIconKind kind = CoachIconKind::none;
    QString tooltip;
    QRgb color = 0;
    bool retries = false; // a click retries the coach
    QString warmupLabel;
};

// The tooltip while the coach reconnects, by the cause.
QString titleBarReconnectingLabel(std::optional<CoachRecoveryCause> cause);
// The coach icon's rules; the first that holds decides.
CoachIconDecision decideCoachIcon(const CoachIconInputs &inputs);
// The ready-to-install button's tooltip and the menu's install item.
QString coachReadyToInstallTooltip(const std::optional<QString> &version);
QString coachInstallNowLabel(const std::optional<QString> &version);

// The coach's state at a glance at the right of the title bar; rebuilt on every change of the
// lifecycle, the warm-up and the updater. An icon that appears scales in.
class TitleBarCoachIcon final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCompletedShown{8000};

    explicit TitleBarCoachIcon(TitleBarCoachSources sources, QWidget *parent = nullptr);

    CoachIconInputs read() const;
    const CoachIconDecision &decision() const { return m_decision; }
    // The coach button shown, if any.
    TitleBarButton *button() const;
    QWidget *warmupLabel() const;
    TitleBarStatusEntrance *entrance() const { return m_entrance; }
    // The install menu of the ready-to-install form (created on first click).
    QMenu *installMenu() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void rebuild();

    TitleBarCoachSources m_sources;
    CoachIconDecision m_decision;
    TitleBarStatusEntrance *m_entrance = nullptr;
    QWidget *m_content = nullptr;
    CoachIconKind m_contentKind = CoachIconKind::none;
};

// The application-update icon: shown only while an update is ready; a click opens or closes the
// update card below it.
class TitleBarUpdateIcon final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCardGap = 4;

    explicit TitleBarUpdateIcon(TitleBarUpdateSources sources = {}, QWidget *parent = nullptr);
    ~TitleBarUpdateIcon() override;

    bool isReady() const;
    TitleBarButton *button() const;
    UpdatePopover *card() const;
    // The transparent layer under the card that closes it on a click.
    QWidget *cardLayer() const { return m_layer; }
    bool isCardOpen() const { return m_layer != nullptr; }

    void toggleCard();
    void openCard();
    void closeCard();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void removeCard();
    void placeCard();

    QPointer<UpdateService> m_codePush;
    QPointer<BinaryUpdateService> m_binary;
    TitleBarStatusEntrance *m_entrance = nullptr;
    QPointer<QWidget> m_layer;
    QPointer<UpdatePopover> m_card;
};

// The tooltip of the update icon: with a ready full release, its version.
QString updateIconTooltip(const std::optional<QString> &binaryTargetVersion);

} // namespace kestrevan
