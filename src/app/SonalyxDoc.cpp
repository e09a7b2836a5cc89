#include "app/SonalyxDoc.h"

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
    // The document has no data: nothing is stored and nothing is loaded.
    if (ar.IsStoring()) {
    } else {
    }
}

// Diagnostics: the base document has nothing to check or list beyond itself.
void CSonalyxDoc::AssertValid() const {}
void CSonalyxDoc::Dump() const {}
