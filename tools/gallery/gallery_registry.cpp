/*
 * Keeps the entries in a function-local static, so registrations in any file can append before
 * `main`, and prepares fonts, animations and reveals for still pictures.
 */
#include "gallery_registry.h"

#include "core/theme/bundled_fonts.h"
#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/reveal.h"

namespace kestrevan::gallery {

QList<Entry> &entries()
{
    static QList<Entry> all;
    return all;
}

void settleEntrances(std::initializer_list<const char *> onceKeys)
{
    registerBundledFonts();
    AnimationTicker::setInstant(true);
    for (const char *key : onceKeys)
        Reveal::seen(QString::fromLatin1(key));
}

} // namespace kestrevan::gallery
