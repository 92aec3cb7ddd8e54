// gtest entry for every test executable. Widget tests get a QApplication on the offscreen
// platform, the others a QCoreApplication. The per-user folders point into a temporary home.
#include "temp_dir.h"

#include <gtest/gtest.h>

#ifdef KESTREVAN_TEST_GUI
#include "root/views/app_view_services.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include "core/di/process_instance.h"
#include "core/utils/app_lifecycle.h"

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
    // What the composition root installs for the whole process: the lifecycle, and for views
    // their process-wide helpers.
#ifdef KESTREVAN_TEST_GUI
    kestrevan::AppViewServices views;
#else
    kestrevan::AppLifecycle lifecycle;
    kestrevan::ProcessInstance<kestrevan::AppLifecycle>::Scope lifecycleInstalled(lifecycle);
#endif
    return RUN_ALL_TESTS();
}
