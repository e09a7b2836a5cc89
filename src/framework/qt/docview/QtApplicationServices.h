// Everything the framework needs from Qt while a program runs: the string table, the
// frame windows, dialogs, file dialogs, message boxes, printing and printer setup,
// the settings store, the end of the event loop, and Qt's own translations for the
// locale. Constructing it installs them all; destroying it takes them out again.
#pragma once

#include <QTranslator>

#include "qt/print/QtPrintRunner.h"

class CFrameWnd;
class QCoreApplication;

class QtApplicationServices {
public:
    explicit QtApplicationServices(QCoreApplication& qapp);
    ~QtApplicationServices();
    QtApplicationServices(const QtApplicationServices&) = delete;
    QtApplicationServices& operator=(const QtApplicationServices&) = delete;

    // The main window exists: dialogs, print jobs and the preview belong to it.
    void AttachMainWindow(CFrameWnd* mainWnd);

    QtPrintRunner& PrintRunner() { return m_printRunner; }
    bool HasTranslations() const { return m_bTranslations; }

private:
    QCoreApplication& m_qapp;
    QTranslator m_qtTranslator;
    bool m_bTranslations = false;
    QtPrintRunner m_printRunner;
};
