/*
 * Registers the bundled fonts with Qt and checks that requests by family and weight reach those
 * very faces. Registration changes the font database of the whole process, so it must come before
 * a QFont is resolved. The licence test reads Qt resources and needs no registration.
 */
#include "core/theme/bundled_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(BundledFonts, RegisterOnceAndResolveToTheBundledFiles)
{
    const QStringList families = registerBundledFonts();
    // List equality includes the order, so reordering the returned families fails here too.
    EXPECT_EQ(families, QStringList({fonts::kGeist, fonts::kGeistMono, fonts::kRajdhani, fonts::kRobotoMono}));
    const QList<int> ids = bundledFontIds();
    EXPECT_EQ(ids.size(), bundledFontFiles().size());

    // A second call loads nothing more.
    EXPECT_EQ(registerBundledFonts(), families);
    // Equal ids show that the repeated call did not register the files again under new ids.
    EXPECT_EQ(bundledFontIds(), ids);

    QStringList registered;
    for (int id : ids)
        registered += QFontDatabase::applicationFontFamilies(id);
    for (const QString &family : families)
        EXPECT_TRUE(registered.contains(family)) << family.toStdString();

    // Every weight the type scale uses resolves to its own bundled face, not a fallback and
    // not a synthesised weight.
    struct Case {
        QString family;
        int weight;
        QString style;
    };
    const Case cases[] = {
        {fonts::kRajdhani, 400, "Regular"},  {fonts::kRajdhani, 500, "Medium"},
        {fonts::kRajdhani, 600, "SemiBold"}, {fonts::kRajdhani, 700, "Bold"},
        {fonts::kGeist, 400, "Regular"},     {fonts::kGeist, 600, "SemiBold"},
        {fonts::kGeistMono, 400, "Regular"}, {fonts::kGeistMono, 500, "Medium"},
        {fonts::kRobotoMono, 500, "Medium"}, {fonts::kRobotoMono, 600, "SemiBold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.family.toStdString() << " " << c.weight);
        QFont font(c.family);
        font.setPixelSize(20);
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.styleName(), c.style);
        EXPECT_TRUE(QFontDatabase::styles(c.family).contains(c.style));
        // QFontInfo reports what the font matcher chose, while QRawFont names the physical face
        // behind the font. Checking both catches a substitute that only one of them reveals.
        const QRawFont raw = QRawFont::fromFont(font);
        EXPECT_EQ(raw.familyName(), c.family);
        EXPECT_EQ(raw.styleName(), c.style);
    }
}

TEST(BundledFonts, LicencesShipWithTheFonts)
{
    for (const char *folder : {"rajdhani", "geist", "geist_mono", "roboto_mono"}) {
        QFile licence(QStringLiteral(":/assets/fonts/%1/OFL.txt").arg(QLatin1String(folder)));
        // Stops at the first folder whose licence cannot be opened, since reading from an unopened
        // file would only add a misleading second failure.
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly)) << folder;
        EXPECT_TRUE(licence.readAll().contains("SIL OPEN FONT LICENSE Version 1.1")) << folder;
    }
}
