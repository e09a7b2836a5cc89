/*
 * Keeps one pointer to the registered loader and hands it out as a reference. Callers need no null
 * test, because an object that finds nothing answers while the pointer is null.
 */
#include "base/AfxResources.h"

namespace {

// What the framework finds before a program registers its resources: nothing.
class CNoResources : public CResourceLoader {
public:
    const char* LoadString(UINT) const override { return nullptr; }
    const MenuResource* FindMenu(UINT) const override { return nullptr; }
    std::span<const AcceleratorResource> FindAccelerators(UINT) const override { return {}; }
    const DialogTemplateResource* FindDialog(UINT) const override { return nullptr; }
    const IconResource* FindIcon(UINT) const override { return nullptr; }
    const char* ViewFontFace() const override { return ""; }
};

// Not owned. constinit sets it before dynamic initialisation, so a loader registered during that
// phase is not overwritten.
constinit const CResourceLoader* g_pLoader = nullptr;

} // namespace

const CResourceLoader* AfxSetResourceLoader(const CResourceLoader* loader)
{
    const CResourceLoader* previous = g_pLoader;
    g_pLoader = loader;
    return previous;
}

const CResourceLoader& AfxGetResources()
{
    static const CNoResources none;
    return g_pLoader != nullptr ? *g_pLoader : none;
}
