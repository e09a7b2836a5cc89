// CFileDialog on QFileDialog. An initial name with wildcards ("*.wav") acts as the
// filter, as the open-file dialog takes it; a filter string "name|patterns|...||"
// becomes Qt's name filters. The chosen path is handed over in the file system's
// encoding, as fopen wants it.
#pragma once

#include <QString>
#include <QStringList>

#include "base/CString.h"

class CFileDialog;

namespace QtFileDialogRunner {

// Shows the dialog modally; IDOK with the path set, or IDCANCEL.
int Run(CFileDialog& dlg);

// The Qt name filters of a dialog: from its filter string, else from a wildcard initial
// name (which also matches its upper-case spelling). Empty: every file.
QStringList NameFiltersOf(const CFileDialog& dlg);
// The one of NameFiltersOf the dialog opens on: the filter string's entry its filter
// index names; empty for the first.
QString InitialNameFilterOf(const CFileDialog& dlg);

} // namespace QtFileDialogRunner
