/*
 * Keeps one folder in the application's settings store: Remember writes the parent of a loaded
 * file's path, and Recall returns it. Without an application object, both do nothing.
 */
#include "view/LoadFolder.h"

#include <filesystem>
#include <system_error>

#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"

namespace LoadFolder {
namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kEntry = "LoadFolder";

} // namespace

CString Recall()
{
    const CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return CString();
    const CString folder = app->GetSettingsStore().GetString(kSection, kEntry, "");
    std::error_code error;
    // A folder deleted since then counts as none; the error_code overload reports failure without
    // throwing.
    if (folder.IsEmpty() || !std::filesystem::is_directory(folder.GetString(), error))
        return CString();
    return folder;
}

void Remember(const char* path)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr || path == nullptr || *path == '\0')
        return;
    std::error_code error;
    // Made absolute first, since a bare "a.wav" has no parent path.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !absolute.has_parent_path())
        return;
    app->GetSettingsStore().WriteString(kSection, kEntry, CString(absolute.parent_path().string()));
}

} // namespace LoadFolder
