#include "device/Settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests of Qt code need an application object: widgets, timers and queued calls all need one.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings the program keeps across runs go to a file of this test run, never the user's.
    QTemporaryDir settingsDir;
    CSettings::UseFile(settingsDir.filePath("VRK.conf"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
