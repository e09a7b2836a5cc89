// The program's document. It holds the loaded signal, which the view shows; nothing is
// read from or written to a document file.
#pragma once

#include <memory>

#include "docview/CDocument.h"
#include "view/LoadedSignal.h"

class CSonalyxDoc : public CDocument {
public:
    DECLARE_DYNCREATE(CSonalyxDoc)

    CSonalyxDoc() = default;
    ~CSonalyxDoc() override = default;

    void Serialize(CArchive& ar) override;
    void AssertValid() const override;
    void Dump() const override;
    BOOL OnNewDocument() override;

    // Shared with the view, which may outlive the document while the window is torn down.
    const std::shared_ptr<LoadedSignal>& Signal() const { return m_pSignal; }

    DECLARE_MESSAGE_MAP()

private:
    std::shared_ptr<LoadedSignal> m_pSignal = std::make_shared<LoadedSignal>();
};
