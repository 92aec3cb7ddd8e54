#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"
#include "presentation/widgets/motion_aids/lottie_clip.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

namespace kestrevan {

// Plays a Lottie animation in a loop, only while the application is in the foreground. The asset
// is read and every frame is rendered on a worker thread; the widget paints the last finished
// frame. One controller runs the loop: 1 s until the asset has loaded, then the animation's own
// length. Loaded in the background, it stays on its first frame until the window comes back;
// leaving the foreground freezes it where it is, and the loop resumes from there.
//
// An asset that cannot be read or is not an animation leaves the box empty (logged once, with
// the reason): a loader that cannot play is not an error the user can act on.
class GatedLottie : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInitialDuration{1000};

    // `asset`: a file or resource path. `size`: the side of the square box in logical pixels at
    // zoom 1 (none: whatever the layout gives). `frameRate`: frames per second drawn (none: the
    // animation's own).
    explicit GatedLottie(const QString &asset, std::optional<double> size = std::nullopt,
                         std::optional<double> frameRate = std::nullopt,
                         std::optional<LottieOptions> options = std::nullopt, QWidget *parent = nullptr);
    ~GatedLottie() override;

    // Every drawn pixel in this colour (a colour filter over the animation).
    void setTint(std::optional<QRgb> tint);

    QString asset() const { return m_asset; }
    std::optional<double> boxSize() const { return m_size; }
    std::optional<double> frameRate() const { return m_frameRate; }
    const LottieOptions &options() const { return m_options; }

    bool isLoaded() const { return m_clip != nullptr; }
    bool hasFailed() const { return m_failed; }
    QString failure() const { return m_failure; }
    // The loop's length now.
    std::chrono::milliseconds duration() const { return m_duration; }
    bool isPlaying() const { return m_progress.isRepeating(); }
    // Frames delivered by the worker so far (the first frame included).
    int framesRendered() const { return m_framesRendered; }
    // The composition frame on screen; none before the first.
    std::optional<std::size_t> shownFrame() const { return m_shownFrame; }
    const QImage &frameImage() const { return m_image; }
    // A frame is being drawn on the worker.
    bool isRendering() const { return m_rendering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void loaded();
    void failed();
    void frameRendered();

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_progress}; }
    void restartGatedAnimations() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double progress() const;
    QSize pixelSize() const;
    void onLoaded(std::shared_ptr<LottieClip> clip, const QString &error);
    void startLoop();
    void onProgress();
    void requestFrame(std::size_t frame);
    void onFrame(std::size_t frame, const QImage &image);

    QString m_asset;
    std::optional<double> m_size;
    std::optional<double> m_frameRate;
    LottieOptions m_options;
    std::optional<QRgb> m_tint;

    std::shared_ptr<LottieClip> m_clip;
    bool m_failed = false;
    QString m_failure;
    std::chrono::milliseconds m_duration = kInitialDuration;
    AnimationValue m_progress;
    // A resumed loop continues from here.
    double m_phase = 0.0;

    bool m_rendering = false;
    std::optional<std::size_t> m_pendingFrame;
    std::optional<std::size_t> m_requestedFrame;
    std::optional<std::size_t> m_shownFrame;
    QImage m_image;
    int m_framesRendered = 0;
};

} // namespace kestrevan
