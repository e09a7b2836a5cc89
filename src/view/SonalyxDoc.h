// The program's document. It holds nothing: every signal lives in the view, and
// nothing is read from or written to a document file.
#pragma once

#include "docview/CDocument.h"

class CSonalyxDoc : public CDocument {
public:
    DECLARE_DYNCREATE(CSonalyxDoc)

    CSonalyxDoc() = default;
    ~CSonalyxDoc() override = default;

    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump() const override;
    BOOL OnNewDocument() override;

    DECLARE_MESSAGE_MAP()
};
