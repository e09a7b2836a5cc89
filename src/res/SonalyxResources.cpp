/*
 * Answers the framework's resource requests through one stateless loader that forwards each lookup
 * to the matching table function.
 */
#include "res/SonalyxResources.h"

#include "res/ResourceTables.h"

namespace {

class CSonalyxResources : public CResourceLoader {
public:
    const char* LoadString(UINT nID) const override
    {
        // The program's own table comes first, so its text wins when both tables have the number;
        // nullptr comes back only when neither has it.
        const char* text = LoadResourceString(nID);
        return text != nullptr ? text : LoadFrameworkString(nID);
    }
    const MenuResource* FindMenu(UINT nID) const override { return FindMenuResource(nID); }
    std::span<const AcceleratorResource> FindAccelerators(UINT nID) const override { return FindAcceleratorTable(nID); }
    const DialogTemplateResource* FindDialog(UINT nID) const override { return FindDialogTemplate(nID); }
    const IconResource* FindIcon(UINT nID) const override { return FindIconResource(nID); }
    const char* ViewFontFace() const override { return kSonalyxFontFace; }
};

} // namespace

const CResourceLoader& SonalyxResources()
{
    static const CSonalyxResources resources;
    return resources;
}
