#pragma once

#include "presentation/widgets/motion/animation_value.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kestrevan {

class BinaryUpdateService;
class CustomButton;
class UpdateService;

// The update card that drops from the title bar's update icon: what the updaters have to say,
// and a way to put it away. It fades out before it calls `onClosed`.
class UpdatePopover final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kWidth = 360;
    static constexpr std::chrono::milliseconds kEnterDuration{220};
    static constexpr std::chrono::milliseconds kExitDuration{120};
    static constexpr double kRise = 12;

    // A downloaded full release waits for a restart. The full-application updater holds no offer
    // yet, so nothing is ever ready through it.
    static bool binaryReady(const BinaryUpdateService *service);

    UpdatePopover(std::function<void()> onClosed, BinaryUpdateService *binary, UpdateService &codePush,
                  QWidget *parent = nullptr);

    // Plays the exit, then runs `then` and the close callback. Ignored while already closing.
    void closeCard(std::function<void()> then = {});
    bool isClosing() const { return m_closing; }

    QString eyebrow() const;
    QString title() const;
    QString message() const;
    CustomButton *laterButton() const { return m_later; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    double messageHeight(double width) const;

    std::function<void()> m_onClosed;
    QPointer<BinaryUpdateService> m_binary;
    QPointer<UpdateService> m_codePush;
    CustomButton *m_later = nullptr;
    AnimationValue m_enter;
    AnimationValue m_exit;
    bool m_closing = false;
    bool m_entered = false;
};

} // namespace kestrevan
