#include "core/theme/bundled_fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QResource>

#include <algorithm>

namespace kestrevan {

namespace {

struct Registration {
    bool done = false;
    QStringList families;
    QList<int> ids;
};

Registration &registration()
{
    static Registration state;
    return state;
}

// An uncompressed resource is handed over in place: the font engine reads the binary's own pages,
// and only those it needs become resident. Anything else is read into memory as usual.
int addFont(const QString &file)
{
    const QResource resource(file);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    return QFontDatabase::addApplicationFont(file);
}

} // namespace

QStringList bundledFontFiles()
{
    return {
        QStringLiteral(":/assets/fonts/rajdhani/Rajdhani-Regular.ttf"),
        QStringLiteral(":/assets/fonts/rajdhani/Rajdhani-Medium.ttf"),
        QStringLiteral(":/assets/fonts/rajdhani/Rajdhani-SemiBold.ttf"),
        QStringLiteral(":/assets/fonts/rajdhani/Rajdhani-Bold.ttf"),
        QStringLiteral(":/assets/fonts/geist/Geist-Regular.ttf"),
        QStringLiteral(":/assets/fonts/geist/Geist-SemiBold.ttf"),
        QStringLiteral(":/assets/fonts/geist_mono/GeistMono-Regular.ttf"),
        QStringLiteral(":/assets/fonts/geist_mono/GeistMono-Medium.ttf"),
        QStringLiteral(":/assets/fonts/roboto_mono/RobotoMono-Medium.ttf"),
        QStringLiteral(":/assets/fonts/roboto_mono/RobotoMono-SemiBold.ttf"),
    };
}

QStringList registerBundledFonts()
{
    Registration &state = registration();
    if (state.done)
        return state.families;
    state.done = true;
    for (const QString &file : bundledFontFiles()) {
        const int id = addFont(file);
        if (id < 0) {
            qWarning().noquote() << "[Fonts] could not load" << file;
            continue;
        }
        state.ids.append(id);
        // A file names its typographic family first; further names are per-weight aliases.
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty() && !state.families.contains(names.first()))
            state.families.append(names.first());
    }
    std::sort(state.families.begin(), state.families.end());
    return state.families;
}

QList<int> bundledFontIds()
{
    return registration().ids;
}

} // namespace kestrevan
