#include "qt/dialog/QtMessageBoxRunner.h"

#include <QApplication>
#include <QMessageBox>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "dialog/AfxMessageBox.h"
#include "docview/CWinApp.h"

namespace QtMessageBoxRunner {

int Run(const CString& text)
{
    CString title = AfxGetApp() != nullptr ? AfxGetApp()->GetAppName() : CString();
    if (title.IsEmpty())
        title = AfxLoadString(AFX_IDS_APP_TITLE);
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title.GetString()), QString::fromUtf8(text.GetString()),
                    QMessageBox::Ok, QApplication::activeWindow());
    // File names are shown as they are, never taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}

} // namespace QtMessageBoxRunner
