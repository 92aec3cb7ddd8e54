// gtest entry for every test executable. Widget tests get a QApplication on the offscreen
// platform, the others a QCoreApplication. The per-user folders point into a temporary home.
#include "temp_dir.h"

#include <gtest/gtest.h>

#ifdef KESTREVAN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kestrevan::test::TempHome home;
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Kestrevan"));
    return RUN_ALL_TESTS();
}
