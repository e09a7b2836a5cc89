// The program's user-interface resources as plain data: menu, accelerators, strings,
// dialog templates, icons, tool bar and version block, addressed by their numbers
// (res/resource.h). Their types are the framework's (base/AfxResources.h); the
// window-system binding builds real menus, shortcuts and dialogs from them.
#pragma once

#include "base/AfxResources.h"

const MenuResource* FindMenuResource(UINT nID);

// The table in its declared order; empty when there is none under nID.
std::span<const AcceleratorResource> FindAcceleratorTable(UINT nID);

// The string under nID, or nullptr when the table has none.
const char* LoadResourceString(UINT nID);
// Every string of the table, in ascending order of number.
std::span<const StringResource> AllResourceStrings();
// The framework's own texts in the program's language (messages, captions, button
// labels), kept apart from the string table above; nullptr when there is none.
const char* LoadFrameworkString(UINT nID);
std::span<const StringResource> AllFrameworkStrings();

const DialogTemplateResource* FindDialogTemplate(UINT nID);

const IconResource* FindIconResource(UINT nID);

const ToolBarResource* FindToolBarResource(UINT nID);
const BitmapResource* FindBitmapResource(UINT nID);

const VersionResource& GetVersionResource();
// The value under key in the version block's string table, or nullptr.
const char* FindVersionString(const char* key);

// The font of the dialog templates, and of the view.
inline constexpr const char* kSonalyxFontFace = "ＭＳ Ｐゴシック";
