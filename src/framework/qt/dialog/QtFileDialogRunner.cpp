/*
 * Carries a CFileDialog's settings into a modal QFileDialog and hands the chosen path back. Run
 * takes its filter list from NameFiltersOf and the entry to open on from InitialNameFilterOf,
 * which builds the same list again so that its index fits. A wildcard in the initial name adds a
 * filter at the front of that list and keeps the name from being preselected as a file.
 */
#include "qt/dialog/QtFileDialogRunner.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "dialog/CFileDialog.h"

namespace QtFileDialogRunner {
namespace {

bool HasWildcard(const QString& name) { return name.contains(u'*') || name.contains(u'?'); }

} // namespace

QStringList NameFiltersOf(const CFileDialog& dlg)
{
    QStringList filters;
    const QStringList parts = QString::fromUtf8(dlg.GetFilter().GetString()).split(u'|');
    // Names and patterns alternate, and an empty name ends the list: "Wave|*.wav;*.snd||" splits
    // into four parts, gives "Wave (*.wav *.snd)" at i = 0 and stops at i = 2. A last name with no
    // part after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
    }
    const QString initial = QString::fromUtf8(dlg.GetInitialFileName().GetString());
    if (HasWildcard(initial)) {
        // File names on Windows match in any case; "*.wav" finds "TONE.WAV" as well.
        QStringList patterns{initial};
        if (initial.toUpper() != initial)
            patterns << initial.toUpper();
        filters.prepend(QStringLiteral("%1 (%2)").arg(initial, patterns.join(u' ')));
    }
    return filters;
}

QString InitialNameFilterOf(const CFileDialog& dlg)
{
    const QStringList filters = NameFiltersOf(dlg);
    // The wildcard initial name's filter stands before the filter string's.
    const qsizetype first = HasWildcard(QString::fromUtf8(dlg.GetInitialFileName().GetString())) ? 1 : 0;
    // The filter index counts from 1 within the filter string: 2 becomes position 2 behind a
    // wildcard entry, position 1 without one. 0 selects nothing and is ruled out before the
    // lookup.
    const qsizetype index = first + static_cast<qsizetype>(dlg.GetFilterIndex()) - 1;
    if (dlg.GetFilterIndex() == 0 || index >= filters.size())
        return {};
    return filters[index];
}

int Run(CFileDialog& dlg)
{
    QWidget* parent = QApplication::activeWindow();
    const CString caption = AfxLoadString(dlg.IsOpenDialog() ? AFX_IDS_OPENFILE : AFX_IDS_SAVEFILE);
    QFileDialog fd(parent, QString::fromUtf8(caption.GetString()));
    fd.setAcceptMode(dlg.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    fd.setFileMode(dlg.IsOpenDialog() ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = NameFiltersOf(dlg);
    if (!filters.isEmpty())
        fd.setNameFilters(filters);
    if (const QString initialFilter = InitialNameFilterOf(dlg); !initialFilter.isEmpty())
        fd.selectNameFilter(initialFilter);
    if (const QString folder = QString::fromUtf8(dlg.GetInitialDir().GetString()); !folder.isEmpty())
        fd.setDirectory(folder);
    const QString initial = QString::fromUtf8(dlg.GetInitialFileName().GetString());
    if (!initial.isEmpty() && !HasWildcard(initial))
        fd.selectFile(initial);
    if (!dlg.GetDefExt().IsEmpty())
        fd.setDefaultSuffix(QString::fromUtf8(dlg.GetDefExt().GetString()));

    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return IDCANCEL;
    // Reached only on acceptance, so cancelling leaves the path in dlg untouched.
    dlg.SetPathName(QFile::encodeName(fd.selectedFiles().constFirst()).toStdString());
    return IDOK;
}

} // namespace QtFileDialogRunner
