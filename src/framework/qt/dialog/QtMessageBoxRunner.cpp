#include "qt/dialog/QtMessageBoxRunner.h"

#include <QApplication>
#include <QMessageBox>

#include "base/AfxRes.h"
#include "base/AfxResources.h"
#include "base/AfxStrings.h"
#include "dialog/AfxMessageBox.h"
#include "docview/CWinApp.h"
#include "qt/dialog/QtDialogHost.h"

namespace QtMessageBoxRunner {

namespace {
constexpr int kMessageBoxPoints = 9;  // the point size of the program's dialog templates
} // namespace

int Run(const CString& text)
{
    CString title = AfxGetApp() != nullptr ? AfxGetApp()->GetAppName() : CString();
    if (title.IsEmpty())
        title = AfxLoadString(AFX_IDS_APP_TITLE);
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(title.GetString()), QString::fromUtf8(text.GetString()),
                    QMessageBox::Ok, QApplication::activeWindow());
    // File names are shown as they are, never taken as markup.
    box.setTextFormat(Qt::PlainText);
    // In the font of the program's dialogs, as every other window of it speaks.
    box.setFont(QtDialogHost::ResolveFont(AfxGetResources().ViewFontFace(), kMessageBoxPoints));
    box.exec();
    return IDOK;
}

} // namespace QtMessageBoxRunner
