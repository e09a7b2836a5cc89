#include "view/SonalyxDoc.h"

#include "docview/CArchive.h"

IMPLEMENT_DYNCREATE(CSonalyxDoc, CDocument)

BEGIN_MESSAGE_MAP(CSonalyxDoc, CDocument)
END_MESSAGE_MAP()

BOOL CSonalyxDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    return TRUE;
}

void CSonalyxDoc::Serialize(CArchive& ar)
{
    // The signal is loaded by the load command, not from a document file: nothing is stored and nothing is loaded.
    if (ar.IsStoring()) {
    } else {
    }
}

// Diagnostics: the loaded signal keeps its own invariants.
void CSonalyxDoc::AssertValid() const { CDocument::AssertValid(); }
void CSonalyxDoc::Dump() const { CDocument::Dump(); }
