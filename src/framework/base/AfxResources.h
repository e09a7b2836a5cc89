// The program's user-interface resources as the framework reads them: the types of
// its tables (menus, accelerators, strings, dialog templates, icons, tool bar, version
// block) and the one loader through which the framework finds them by number. The
// program keeps the data and registers its loader once at start-up; the framework's
// own texts (its messages, captions and button labels) are strings of that loader too.
#pragma once

#include <cstddef>
#include <span>

#include "base/AfxTypes.h"

// ---- Menus ----

// One item of a pop-up menu; a separator has no text and command 0.
struct MenuItemResource {
    const char* text;  // "&" marks the mnemonic, "\t" starts the shortcut column
    UINT nID;
    bool IsSeparator() const { return text == nullptr; }
};

struct MenuPopupResource {
    const char* text;
    std::span<const MenuItemResource> items;
};

// A menu bar: its pop-ups from left to right. No item starts greyed or checked.
struct MenuResource {
    UINT nID;
    std::span<const MenuPopupResource> popups;
};

// ---- Accelerators ----

// Keys by their virtual-key codes; letters are their upper-case character codes.
enum class AccelKey : WORD {
    Back = 0x08,
    Insert = 0x2D,
    Delete = 0x2E,
    C = 'C',
    N = 'N',
    O = 'O',
    P = 'P',
    S = 'S',
    V = 'V',
    X = 'X',
    Z = 'Z',
    F6 = 0x75,
};

enum AccelModifier : WORD {
    kAccelNone = 0,
    kAccelShift = 1u << 0,
    kAccelControl = 1u << 1,
    kAccelAlt = 1u << 2,
};

struct AcceleratorResource {
    AccelKey key;
    WORD modifiers;  // AccelModifier bits
    UINT nCmd;
};

// ---- Strings ----

struct StringResource {
    UINT nID;
    const char* text;  // UTF-8
};

// ---- Dialog templates ----

// Window styles of a dialog frame.
enum DialogStyle : DWORD {
    kDlgPopup = 1u << 0,
    kDlgCaption = 1u << 1,
    kDlgSysMenu = 1u << 2,
    kDlgModalFrame = 1u << 3,
    kDlgSetFont = 1u << 4,
};

enum class DialogControlKind {
    DefPushButton,    // the button that Enter presses
    PushButton,
    AutoRadioButton,  // checks itself and unchecks the others of its group
    Edit,
    StaticText,       // left-aligned
    StaticIcon,       // shows the icon named by DialogControlResource::nImage
    Trackbar,         // the common-controls slider, window class "msctls_trackbar32"
};

// Style bits of a control. Every control is a visible child.
enum DialogControlFlag : DWORD {
    kCtlTabStop = 1u << 0,
    kCtlGroup = 1u << 1,       // starts a group (radio buttons: the group runs to the next one)
    kCtlBorder = 1u << 2,
    kCtlAutoHScroll = 1u << 3,
    kCtlNoPrefix = 1u << 4,    // "&" is shown, not taken as a mnemonic
    kCtlHorizontal = 1u << 5,
    kCtlNoTicks = 1u << 6,
    kCtlBothSides = 1u << 7,   // trackbar thumb pointing both ways
};

struct DialogControlResource {
    int nID;                 // -1: a control the code never addresses
    DialogControlKind kind;
    const char* text;        // "" for none
    int x, y, cx, cy;        // dialog units
    DWORD flags;             // DialogControlFlag bits
    UINT nImage = 0;         // icon number of a StaticIcon
};

struct DialogTemplateResource {
    UINT nID;
    const char* caption;
    int x, y, cx, cy;  // dialog units
    DWORD style;       // DialogStyle bits
    const char* fontName;
    int fontPoints;
    std::span<const DialogControlResource> controls;  // template order = tab order
};

// ---- Icons ----

// A picture kept as SVG source and PNG renderings under src/res/icons/:
// "<baseName>.svg" and "<baseName>-<size>.png" for every size in kIconSizes.
struct IconResource {
    UINT nID;
    const char* baseName;
};

inline constexpr int kIconSizes[] = {16, 32, 48, 256};

// ---- Tool bar and its bitmap (declared, never loaded: the frame creates no tool bar) ----

struct ToolBarResource {
    UINT nID;
    int version;
    int buttonWidth, buttonHeight;  // pixels
    std::span<const UINT> items;    // commands; ID_SEPARATOR (0) for a gap
};

// The bitmap holds one button image per non-separator tool-bar item, side by side.
struct BitmapResource {
    UINT nID;
    int width, height;  // pixels
    int bitsPerPixel;
};

// ---- Version block ----

enum VersionFileFlag : DWORD { kVersionDebug = 1u << 0 };
enum class VersionOs { Windows32 };
enum class VersionFileType { Application };

struct VersionStringResource {
    const char* key;
    const char* value;
};

struct VersionResource {
    UINT nID;
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD fileFlags;  // VersionFileFlag bits
    VersionOs os;
    VersionFileType fileType;
    WORD language;  // 0x0411 Japanese
    WORD codePage;  // 1200, UTF-16
    std::span<const VersionStringResource> strings;
};

// ---- The program's loader ----

class CResourceLoader {
public:
    virtual ~CResourceLoader() = default;

    // The string under nID (UTF-8), or nullptr when there is none.
    virtual const char* LoadString(UINT nID) const = 0;
    virtual const MenuResource* FindMenu(UINT nID) const = 0;
    // The accelerator table in its declared order; empty when there is none under nID.
    virtual std::span<const AcceleratorResource> FindAccelerators(UINT nID) const = 0;
    virtual const DialogTemplateResource* FindDialog(UINT nID) const = 0;
    virtual const IconResource* FindIcon(UINT nID) const = 0;
    // The face of the view's font, UTF-8.
    virtual const char* ViewFontFace() const = 0;
};

// Makes loader the program's resources (nullptr: none); returns the loader before.
// The loader must outlive its registration.
const CResourceLoader* AfxSetResourceLoader(const CResourceLoader* loader);
// The registered loader, or one that finds nothing.
const CResourceLoader& AfxGetResources();
