// A suite that runs the real Qt binding, with the framework's settings in a scratch
// folder for the whole suite, never in the user's.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qt/QtPlatform.h"

class QtPlatformSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_settingsDir = new QTemporaryDir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_settingsDir->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_settingsDir->path());
        s_qt = new QtPlatform(*qApp);
    }

    static void TearDownTestSuite()
    {
        delete s_qt;
        s_qt = nullptr;
        delete s_settingsDir;
        s_settingsDir = nullptr;
    }

    static inline QtPlatform* s_qt = nullptr;
    static inline QTemporaryDir* s_settingsDir = nullptr;
};
