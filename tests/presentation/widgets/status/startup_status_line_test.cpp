/*
 * Checks how a raw start-up message becomes the one line shown to the user, first through the
 * static plain() alone and then in a widget that hides itself when no text is left.
 */
#include "presentation/widgets/status/startup_status_line.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevan;

// Leading tags go, spaces at the ends are trimmed, the first letter is raised and a run of dots at
// the end becomes one ellipsis. "Loading.. … ..." loses its whole tail and gives "Loading…", while
// a single full stop or dots with spaces between them stay.
TEST(StartupStatusLineTest, PlainTable)
{
    const struct {
        const char *raw;
        const char *plain;
    } rows[] = {
        {"[Coach] [Boot] starting the voice engine...", "Starting the voice engine…"},
        {"Downloading coach…  ", "Downloading coach…"},
        {"[Installer]", ""},
        {"   ", ""},
        {"", ""},
        {"ready", "Ready"},
        {"Extracting files", "Extracting files"},
        {"  [a]  [b]  ", ""},
        {"[tag] ... ", ""},
        {"Waiting . . .", "Waiting . . ."},
        {"Waiting.", "Waiting."},
        {"Loading.. … ...", "Loading…"},
        {"[x]value [y] keeps a later tag", "Value [y] keeps a later tag"},
        {"[unclosed tag starts the text", "[unclosed tag starts the text"},
        {"[line\nbreak] tag", "[line\nbreak] tag"},
        {"élan vital...", "Élan vital…"},
        {"1.2.3 installed..", "1.2.3 installed…"},
        {"UIMSG - still waiting", "UIMSG - still waiting"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(StartupStatusLine::plain(QString::fromUtf8(row.raw)), QString::fromUtf8(row.plain));
    }
}

// Starts with a tag alone, which leaves nothing, so the line must be hidden and the host's height
// 0 before a real status brings it back.
TEST(StartupStatusLineTest, AnEmptyResultTakesNoSpaceAndTextComesBack)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *line = new StartupStatusLine(QStringLiteral("[Coach]"), &host);
    column->addWidget(line);
    host.show();
    EXPECT_EQ(line->objectName(), QStringLiteral("startup-status-line"));
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(host.sizeHint().height(), 0);

    line->setStatus(QStringLiteral("[Coach] warming up..."));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("Warming up…"));
    EXPECT_GT(line->sizeHint().height(), 0);
    EXPECT_EQ(line->sizeHint().height(), line->minimumSizeHint().height()) << "one line, never wrapped";

    line->setStatus(QStringLiteral("   "));
    EXPECT_FALSE(line->isVisible());
}
