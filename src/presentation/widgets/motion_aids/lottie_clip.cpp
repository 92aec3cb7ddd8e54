/*
 * Reads Lottie JSON from memory or from a file, checks it, and turns a playback position into an
 * image. Loading by path ends in the in-memory route, which hands out a clip only when rlottie
 * parsed the data and its frame count, rate and size are usable. Frame lookup and drawing rely on
 * those checks: they divide by the rate and subtract one from the count without testing again.
 */
#include "presentation/widgets/motion_aids/lottie_clip.h"

#include <QFile>
#include <QPainter>

#include <rlottie.h>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Our animations are a few kilobytes; anything this large is not one of them.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// m_animation is declared first, so it already owns the animation when the other two members read
// from it.
LottieClip::LottieClip(std::unique_ptr<rlottie::Animation> animation)
    : m_animation(std::move(animation)), m_totalFrames(m_animation->totalFrame()),
      m_frameRate(m_animation->frameRate())
{
}

// Defined here because unique_ptr needs the complete rlottie::Animation to delete it, and the
// header only forward-declares that type.
LottieClip::~LottieClip() = default;

std::shared_ptr<LottieClip> LottieClip::fromJson(const QByteArray &json, const QString &key, QString *error)
{
    if (json.trimmed().isEmpty()) {
        setError(error, QStringLiteral("empty file"));
        return nullptr;
    }
    // No shared model cache: clips load on workers, and rlottie's cache is not guarded.
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(json.toStdString(), key.toStdString(), std::string(), false);
    if (!animation) {
        setError(error, QStringLiteral("not a Lottie animation"));
        return nullptr;
    }
    // Zero frames would make the unsigned m_totalFrames - 1 wrap around, and a zero rate would
    // make the duration infinite.
    if (animation->totalFrame() == 0 || !(animation->frameRate() > 0) || !std::isfinite(animation->frameRate())) {
        setError(error, QStringLiteral("the animation has no frames"));
        return nullptr;
    }
    std::size_t width = 0;
    std::size_t height = 0;
    animation->size(width, height);
    if (width == 0 || height == 0) {
        setError(error, QStringLiteral("the animation has no size"));
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<LottieClip>(new LottieClip(std::move(animation)));
}

std::shared_ptr<LottieClip> LottieClip::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return nullptr;
    }
    // Checked before readAll, so an oversized file is not pulled into memory.
    if (file.size() > kMaxFileBytes) {
        setError(error, QStringLiteral("file too large"));
        return nullptr;
    }
    return fromJson(file.readAll(), path, error);
}

std::size_t LottieClip::frameAt(double progress, std::optional<double> frameRate) const
{
    // NaN would pass through clamp, so any non-finite progress counts as the start.
    const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    double seconds = p * durationSeconds();
    // For a 60 fps clip and a player rate of 30, 0.05 s becomes floor(1.5) / 30 = 0.033 s, which
    // gives frame 2 instead of 3. The 1e-9 keeps a product that lands just under a whole number
    // from losing a frame.
    if (frameRate && *frameRate > 0)
        seconds = std::floor(seconds * *frameRate + 1e-9) / *frameRate;
    const auto frame = static_cast<std::size_t>(std::floor(seconds * m_frameRate + 1e-9));
    // Progress 1 gives one past the end: 120 frames at 60 fps last 2 s, so 120 is cut to 119.
    return std::min(frame, m_totalFrames - 1);
}

QImage LottieClip::render(std::size_t frame, QSize pixelSize, std::optional<QRgb> tint) const
{
    if (pixelSize.isEmpty())
        return {};
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // rlottie writes premultiplied ARGB straight into the image's memory, so the format and bytes
    // per line must match.
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), static_cast<std::size_t>(image.width()),
                             static_cast<std::size_t>(image.height()), static_cast<std::size_t>(image.bytesPerLine()));
    m_animation->renderSync(std::min(frame, m_totalFrames - 1), surface, true);
    if (tint) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Source-in scales the tint by the alpha already drawn, so soft edges stay soft and empty
        // pixels stay empty.
        painter.fillRect(image.rect(), QColor::fromRgba(*tint));
    }
    return image;
}

} // namespace kestrevan
