#pragma once

#include "presentation/screens/main_layout/main_layout_gate.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kestrevan {

class LoadingWidget;
class StartupStatusLine;

// "Setting up Kestrevan..." over a 6-px bar and a line with the step's label and, when the
// progress is known (0 < progress ≤ 1), its percentage. Otherwise the bar runs indeterminate.
class DownloadProgressWidget final : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Setting up Kestrevan...");
    static constexpr double kWidth = 360;
    static constexpr double kBarHeight = 6;
    static constexpr std::chrono::milliseconds kSweep{1500};

    DownloadProgressWidget(std::optional<double> progress, const QString &label, QWidget *parent = nullptr);
    ~DownloadProgressWidget() override;

    void set(std::optional<double> progress, const QString &label);
    std::optional<double> progress() const { return m_progress; }
    QString label() const { return m_label; }
    bool isDeterminate() const;
    // "42%", or empty while the bar is indeterminate.
    QString percentText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_sweep}; }
    void restartGatedAnimations() override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncSweep();

    std::optional<double> m_progress;
    QString m_label;
    AnimationValue m_sweep;
};

// The full-window view while the gate is closed: the bare loading view and, below it, the coach
// update's progress, the first download's progress or the coach's status line, whichever applies.
class CoachSetupView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kObjectName = QStringLiteral("main-layout-loading-screen");

    explicit CoachSetupView(QWidget *parent = nullptr);

    void setInputs(const MainLayoutInputs &inputs);

    LoadingWidget *loading() const { return m_loading; }
    // Null while not shown.
    DownloadProgressWidget *progress() const;
    StartupStatusLine *statusLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LoadingWidget *m_loading;
    QWidget *m_gap;
    DownloadProgressWidget *m_progress;
    StartupStatusLine *m_status;
};

} // namespace kestrevan
