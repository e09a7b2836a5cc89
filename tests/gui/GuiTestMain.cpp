// One QApplication for every GUI test, on the offscreen platform unless told otherwise,
// and the program's resources registered as the program registers them.
#include <QApplication>

#include <gtest/gtest.h>

#include "res/SonalyxResources.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxSetResourceLoader(&SonalyxResources());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
