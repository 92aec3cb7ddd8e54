/*
 * Sets up the base animation with this asset, frame rate and merge paths, and names it for
 * accessibility.
 */
#include "presentation/widgets/status/kestrevan_loader.h"

namespace kestrevan {

KestrevanLoader::KestrevanLoader(double size, QWidget *parent)
    : GatedLottie(kAsset, size, kFrameRate, LottieOptions{.enableMergePaths = true}, parent)
{
    setObjectName(QStringLiteral("kestrevan-loader"));
    setAccessibleName(QStringLiteral("Loading"));
}

} // namespace kestrevan
