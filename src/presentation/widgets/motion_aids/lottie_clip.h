#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace rlottie {
class Animation;
}

namespace kestrevan {

// The player's options.
struct LottieOptions {
    // Whether merge-path shapes are drawn. rlottie has no switch for them: it draws what it
    // supports either way, so the flag is kept for callers and has no effect here.
    bool enableMergePaths = false;
};

// One loaded Lottie animation, rendered by rlottie. Loading and rendering are meant for a worker
// thread; one clip must not render on two threads at once (its owner keeps one job in flight).
class LottieClip {
public:
    ~LottieClip();
    LottieClip(const LottieClip &) = delete;
    LottieClip &operator=(const LottieClip &) = delete;

    // The animation in `json`; none when rlottie cannot read it or it has no frames or no time.
    // `error` gets the reason.
    static std::shared_ptr<LottieClip> fromJson(const QByteArray &json, const QString &key, QString *error = nullptr);
    // The animation in the file (a resource path works); none with the reason when unreadable.
    static std::shared_ptr<LottieClip> load(const QString &path, QString *error = nullptr);

    std::size_t totalFrames() const { return m_totalFrames; }
    double compositionFrameRate() const { return m_frameRate; }
    // Total length: frames ÷ frame rate.
    double durationSeconds() const { return static_cast<double>(m_totalFrames) / m_frameRate; }

    // The composition frame shown at `progress` (0..1 through the animation), with the time
    // rounded down to the player's `frameRate` when one is given.
    std::size_t frameAt(double progress, std::optional<double> frameRate) const;

    // Frame `frame` drawn into a transparent image of `pixelSize`, aspect kept, centred; with a
    // tint, every drawn pixel takes the tint's colour (source-in).
    QImage render(std::size_t frame, QSize pixelSize, std::optional<QRgb> tint = std::nullopt) const;

private:
    explicit LottieClip(std::unique_ptr<rlottie::Animation> animation);

    std::unique_ptr<rlottie::Animation> m_animation;
    std::size_t m_totalFrames = 0;
    double m_frameRate = 0;
};

} // namespace kestrevan
