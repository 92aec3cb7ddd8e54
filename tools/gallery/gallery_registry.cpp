#include "gallery_registry.h"

namespace kestrevan::gallery {

QList<Entry> &entries()
{
    static QList<Entry> all;
    return all;
}

} // namespace kestrevan::gallery
