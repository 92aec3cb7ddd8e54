/*
 * Checks the window shown when the storage lock is already taken: its texts, the width of its
 * column and its Quit button, with a replaced action and with the default one.
 */
#include "presentation/screens/error/storage_locked_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace kestrevan {
namespace {

QStringList texts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out.append(label->text());
    return out;
}

TEST(StorageLockedScreenTest, ExplainsTheLockAndNamesIt)
{
    KestrevanStorageLockedApp app(QStringLiteral("kestrevan.lock"));
    app.resize(1200, 800);
    app.show();
    EXPECT_EQ(app.windowTitle(), "Kestrevan");
    const QStringList shown = texts(app);
    for (const char *text : {"Kestrevan is already running", "What to try:", "3. Then try opening Kestrevan again.",
                             "(box: kestrevan.lock)"})
        EXPECT_TRUE(shown.contains(text)) << text;
    // The title has to be the first non-empty label found, ahead of the advice.
    EXPECT_EQ(shown.indexOf("Kestrevan is already running"), 0);
    EXPECT_EQ(app.screen()->quitButton()->text(), "Quit");
    EXPECT_FALSE(app.screen()->quitButton()->icon().isNull());
    // A wide window still keeps the column at most 480 wide.
    EXPECT_LE(app.screen()->content()->width(), StorageLockedScreen::kMaxContentWidth);
    EXPECT_FALSE(app.screen()->lockNote()->isEnabled()); // dimmed
}

TEST(StorageLockedScreenTest, QuitRunsItsActionOnly)
{
    StorageLockedScreen screen(QStringLiteral("kestrevan.lock"));
    int quits = 0;
    // Takes the place of the default action, which would end the test process itself.
    screen.setQuitAction([&quits] { ++quits; });
    screen.quitButton()->click();
    EXPECT_EQ(quits, 1);
}

TEST(StorageLockedScreenDeathTest, QuitEndsTheProcessWithCodeZero)
{
    // This style runs the child in a freshly started test binary instead of a bare fork, which
    // would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No action is set here, so the click takes the default path. If it returned, `abort` would
    // end the child without code 0 and fail the test.
    EXPECT_EXIT(
        {
            StorageLockedScreen screen(QStringLiteral("kestrevan.lock"));
            screen.quitButton()->click();
            std::abort(); // not reached when Quit exits
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kestrevan
