/*
 * Holds the program's menus, keys, strings, dialogs, icons, tool bar, bitmap and version block as
 * constant tables, and finds them by number. Menus and dialogs are built from the inside out: item
 * and control arrays first, then the popups or templates that name them, then the table that is
 * searched. A command's number links the tables, as ID_FILE_PRINT does in the menu, the keys, the
 * prompts and the tool bar. The lookups return pointers or spans into static data, valid for the
 * whole run; an unknown number gives null or an empty span.
 */
#include "res/ResourceTables.h"

#include <algorithm>
#include <cstring>

#include "res/resource.h"

namespace {

// ---- Menu 128 ----

constexpr MenuItemResource kWaveItems[] = {
    {"読み込み(&L)", ID_WAVE_LOAD},
};
// "&" marks the letter that picks the item from the keyboard, here W and P; letters within one
// popup should differ. These two commands have no prompt in kStrings, so LoadResourceString
// returns null for them.
constexpr MenuItemResource kCalcItems[] = {
    {"窓関数(&W)", ID_CALC_WINDOW},
    {"FFTポジション(&P)", ID_CALC_FFTPOS},
};
constexpr MenuItemResource kDrawItems[] = {
    {"レンジ(&R)", ID_DRAW_RANGE},
};
// The text after the tab only displays the shortcut. Ctrl+P itself comes from kMainAccelerators,
// so a change to one needs the same change in the other. The separator has a null text, which code
// that reads the items must expect.
constexpr MenuItemResource kPrintItems[] = {
    {"印刷(&P)...\tCtrl+P", ID_FILE_PRINT},
    {"印刷ﾌﾟﾚﾋﾞｭｰ(&V)", ID_FILE_PRINT_PREVIEW},
    {"ﾌﾟﾘﾝﾀの設定(&R)...", ID_FILE_PRINT_SETUP},
    {nullptr, ID_SEPARATOR},
    {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT},
};
// The same two numbers find the prompts of these commands in kStrings.
constexpr MenuItemResource kViewItems[] = {
    {"ﾂｰﾙ ﾊﾞｰ(&T)", ID_VIEW_TOOLBAR},
    {"ｽﾃｰﾀｽ ﾊﾞｰ(&S)", ID_VIEW_STATUS_BAR},
};
constexpr MenuItemResource kHelpItems[] = {
    {"Sonalyx のﾊﾞｰｼﾞｮﾝ情報(&A)...", ID_APP_ABOUT},
};

// The order here is the order along the menu bar. The access letters W, C, B, P, V and H are
// distinct at this level; V and P may appear again inside a popup.
constexpr MenuPopupResource kMainPopups[] = {
    {"Waveファイル(&W)", kWaveItems},
    {"演算(&C)", kCalcItems},
    {"描画(&B)", kDrawItems},
    {"印刷(&P)", kPrintItems},
    {"表示(&V)", kViewItems},
    {"ﾍﾙﾌﾟ(&H)", kHelpItems},
};

// IDR_MAINFRAME also numbers the key table, the document string, an icon, the tool bar and the
// bitmap. Each sort of resource has its own table, so the shared number does not clash.
constexpr MenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainPopups},
};

// ---- Accelerator table 128 ----

constexpr AcceleratorResource kMainAccelerators[] = {
    {AccelKey::N, kAccelControl, ID_FILE_NEW},
    {AccelKey::O, kAccelControl, ID_FILE_OPEN},
    {AccelKey::S, kAccelControl, ID_FILE_SAVE},
    {AccelKey::P, kAccelControl, ID_FILE_PRINT},
    {AccelKey::Z, kAccelControl, ID_EDIT_UNDO},
    {AccelKey::X, kAccelControl, ID_EDIT_CUT},
    {AccelKey::C, kAccelControl, ID_EDIT_COPY},
    {AccelKey::V, kAccelControl, ID_EDIT_PASTE},
    {AccelKey::Back, kAccelAlt, ID_EDIT_UNDO},
    {AccelKey::Delete, kAccelShift, ID_EDIT_CUT},
    {AccelKey::Insert, kAccelControl, ID_EDIT_COPY},
    {AccelKey::Insert, kAccelShift, ID_EDIT_PASTE},
    {AccelKey::F6, kAccelNone, ID_NEXT_PANE},
    {AccelKey::F6, kAccelShift, ID_PREV_PANE},
};

// ---- String table, ascending by number ----

constexpr const char* kMruPrompt = "指定のﾌｧｲﾙを開く";

// FindString bisects this table, so a new entry goes in at its number's place, not at the end; out
// of order, it or its neighbours may not be found. In a command's text the part before "\n" is the
// status bar prompt and the part after it the tool tip. The first entry is MFC's document string,
// seven fields split by "\n"; its empty fields must keep their separators, or the later ones move
// up.
constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME, "Sonalyx\n\nSonalyx\n\n\nSonalyx.Document\nSonalyx Document"},
    {AFX_IDS_APP_TITLE, "Sonalyx"},
    {AFX_IDS_IDLEMESSAGE, "ﾚﾃﾞｨ"},
    // Prompts of commands this program carries on no menu, key or pane: never shown.
    {ID_FILE_NEW, "新規にﾌｧｲﾙを作成\n新規ﾌｧｲﾙ"},
    {ID_FILE_OPEN, "既存のﾌｧｲﾙを開く\n開く"},
    {ID_FILE_CLOSE, "作業中のﾌｧｲﾙを閉じる\n閉じる"},
    {ID_FILE_SAVE, "作業中のﾌｧｲﾙを上書きして保存\n保存"},
    {ID_FILE_SAVE_AS, "作業中のﾌｧｲﾙを新しい名前で保存\n名前を付けて保存"},
    {ID_FILE_PAGE_SETUP, "印刷ｵﾌﾟｼｮﾝの変更\nﾍﾟｰｼﾞ設定"},
    {ID_FILE_PRINT_SETUP, "ﾌﾟﾘﾝﾀ/印刷ｵﾌﾟｼｮﾝの変更\n印刷設定"},
    {ID_FILE_PRINT, "作業中のﾌｧｲﾙを印刷\n印刷"},
    {ID_FILE_PRINT_PREVIEW, "印刷ｲﾒｰｼﾞを表示\n印刷ﾌﾟﾚﾋﾞｭｰ"},
    {ID_FILE_MRU_FILE1 + 0, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 1, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 2, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 3, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 4, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 5, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 6, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 7, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 8, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 9, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 10, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 11, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 12, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 13, kMruPrompt},
    {ID_FILE_MRU_FILE1 + 14, kMruPrompt},
    {ID_FILE_MRU_FILE16, kMruPrompt},
    {ID_EDIT_CLEAR, "選択範囲を消去\n消去"},
    {ID_EDIT_CLEAR_ALL, "すべて消去\nすべて消去"},
    {ID_EDIT_COPY, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},
    {ID_EDIT_CUT, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに移動\n切り取り"},
    {ID_EDIT_FIND, "指定した文字列を検索\n検索"},
    {ID_EDIT_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を挿入\n貼り付け"},
    {ID_EDIT_REPEAT, "直前の操作を繰り返す\n繰り返し"},
    {ID_EDIT_REPLACE, "指定した文字列を別の文字列に置換\n置換"},
    {ID_EDIT_SELECT_ALL, "ﾌｧｲﾙ全体を選択\nすべて選択"},
    {ID_EDIT_UNDO, "直前の操作を元に戻す\n元に戻す"},
    {ID_EDIT_REDO, "元に戻した操作をやり直す\nやり直し"},
    {ID_WINDOW_SPLIT, "作業中のｳｨﾝﾄﾞｳを分割\n分割"},
    {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {ID_NEXT_PANE, "次のｳｨﾝﾄﾞｳ枠に切り替え\n次のｳｨﾝﾄﾞｳ枠"},
    {ID_PREV_PANE, "前のｳｨﾝﾄﾞｳ枠に切り替え\n前のｳｨﾝﾄﾞｳ枠"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {ID_INDICATOR_KANA, "ｶﾅ"},
    {ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰの 表示/非表示\nﾂｰﾙ ﾊﾞｰの表示切り替え"},
    {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示切り替え"},
    {AFX_IDS_SCSIZE, "ｳｨﾝﾄﾞｳのｻｲｽﾞを変更"},
    {AFX_IDS_SCMOVE, "ｳｨﾝﾄﾞｳの位置を変更"},
    {AFX_IDS_SCMINIMIZE, "ｳｨﾝﾄﾞｳを最小化する"},
    {AFX_IDS_SCMAXIMIZE, "ｳｨﾝﾄﾞｳを最大化する"},
    {AFX_IDS_SCNEXTWINDOW, "次のｳｨﾝﾄﾞｳに切り替える"},
    {AFX_IDS_SCPREVWINDOW, "前のｳｨﾝﾄﾞｳに切り替える"},
    {AFX_IDS_SCCLOSE, "作業中のｳｨﾝﾄﾞｳを閉じ、変更したﾌｧｲﾙの保存を指示"},
    {AFX_IDS_SCRESTORE, "ｳｨﾝﾄﾞｳを通常のｻｲｽﾞに戻す"},
    {AFX_IDS_SCTASKLIST, "ｱﾌﾟﾘｹｰｼｮﾝの切り替え"},
    {AFX_IDS_PREVIEW_CLOSE, "印刷ﾌﾟﾚﾋﾞｭｰ ﾓｰﾄﾞの終わり\nﾌﾟﾚﾋﾞｭｰのｷｬﾝｾﾙ"},
};

// ---- The framework's own texts, ascending by number ----

constexpr StringResource kFrameworkStrings[] = {
    {AFX_IDS_UNTITLED, "無題"},
    {AFX_IDS_ALLFILTER, "すべてのファイル (*)|*||"},
    {AFX_IDS_OPENFILE, "ファイルを開く"},
    {AFX_IDS_SAVEFILE, "名前を付けて保存"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "%1\nを開けません。%2"},
    {AFX_IDS_FILE_NOT_FOUND, "ファイルが見つかりません。"},
    {AFX_IDS_FILE_ACCESS_DENIED, "ファイルへのアクセスが拒否されました。"},
    {AFX_IDS_FILE_IS_FOLDER, "フォルダーはドキュメントとして開けません。"},
    {AFX_IDS_FILE_UNREADABLE, "ファイルを読み取れません。"},
    {AFX_IDP_PARSE_REAL, "数値を入力してください。"},
    {AFX_IDP_FAILED_TO_START_PRINT, "印刷を開始できませんでした。"},
    {AFX_IDS_PRINT_CAPTION, "印刷"},
    {AFX_IDS_PRINTSETUP_CAPTION, "ﾌﾟﾘﾝﾀの設定"},
    {AFX_IDS_OK_BUTTON, "OK"},
    {AFX_IDS_PREVIEW_PRINT, "印刷(&P)..."},
    {AFX_IDS_PREVIEW_ZOOMIN, "拡大(&I)"},
    {AFX_IDS_PREVIEW_ZOOMOUT, "縮小(&O)"},
    {AFX_IDS_PREVIEW_CLOSEBUTTON, "閉じる(&C)"},
    {AFX_IDS_FILE_NOT_REGULAR, "通常のファイルではありません。"},
    {AFX_IDS_UI_LOCALE, "ja_JP"},
};

// ---- Dialog templates ----

constexpr DWORD kDialogFrame = kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame | kDlgSetFont;
// Positions and sizes in the templates are dialog units, a quarter of this font's average
// character width and an eighth of its height. Another face or size therefore rescales all four
// dialogs.
constexpr const char* kDialogFont = kSonalyxFontFace;
constexpr int kDialogFontPoints = 9;

using K = DialogControlKind;

// The icon control has no text and names its picture by number in the last member. kCtlNoPrefix
// makes an "&" in the label print as itself. The version shown here is plain text, separate from
// kVersion.
constexpr DialogControlResource kAboutControls[] = {
    {IDC_STATIC, K::StaticIcon, "", 11, 17, 20, 20, 0, IDR_MAINFRAME},
    {IDC_STATIC, K::StaticText, "Sonalyx Version 1.0", 40, 10, 119, 8, kCtlNoPrefix | kCtlGroup},
    {IDC_STATIC, K::StaticText, "© 2026 Sonalyx developers", 40, 25, 119, 8, kCtlGroup},
    {IDOK, K::DefPushButton, "OK", 178, 7, 50, 14, kCtlGroup | kCtlTabStop},
};

// The order of the controls is the tab order. kCtlGroup on the first radio button opens the group,
// and the five after it carry no such flag, so choosing one clears the others; a new kind's button
// belongs among them, without the flag. WindowKindDialogName finds the labels by control number
// and shows them outside the dialog too.
constexpr DialogControlResource kWinSelControls[] = {
    {IDOK, K::DefPushButton, "OK", 120, 44, 50, 14, kCtlTabStop},
    {IDCANCEL, K::PushButton, "ｷｬﾝｾﾙ", 120, 77, 50, 14, kCtlTabStop},
    {IDC_WIN_RECT, K::AutoRadioButton, "なし （Rectangle窓）", 27, 16, 74, 14, kCtlGroup},
    {IDC_WIN_HANNING, K::AutoRadioButton, "Hanning窓", 27, 33, 74, 14, 0},
    {IDC_WIN_HAMMING, K::AutoRadioButton, "Hamming窓", 27, 50, 74, 14, 0},
    {IDC_WIN_BLACKMAN, K::AutoRadioButton, "Blackman窓", 27, 67, 74, 14, 0},
    {IDC_WIN_BLACKMANHARRIS, K::AutoRadioButton, "Blackman-Harris窓", 27, 84, 74, 14, 0},
    {IDC_WIN_BARTLETT, K::AutoRadioButton, "Bartlett窓", 27, 101, 74, 14, kCtlTabStop},
};

// kCtlAutoHScroll lets a number longer than the 30-unit box scroll on; without it, typing stops at
// the box's edge.
constexpr DWORD kRangeEdit = kCtlBorder | kCtlTabStop | kCtlAutoHScroll;

// The four labels share IDC_STATIC, so a search by number can tell only the edits and buttons
// apart.
constexpr DialogControlResource kRangeControls[] = {
    {IDOK, K::DefPushButton, "OK", 28, 65, 50, 14, kCtlTabStop},
    {IDCANCEL, K::PushButton, "ｷｬﾝｾﾙ", 97, 65, 50, 14, kCtlTabStop},
    {IDC_STATIC, K::StaticText, "周波数軸 Max =", 35, 20, 57, 13, kCtlGroup},
    {IDC_EDIT_FREQMAX, K::Edit, "", 94, 17, 30, 13, kRangeEdit},
    {IDC_STATIC, K::StaticText, "[Hz]", 129, 21, 17, 14, kCtlGroup},
    {IDC_STATIC, K::StaticText, "スペクトル Max =", 34, 42, 57, 13, kCtlGroup},
    {IDC_EDIT_DBMAX, K::Edit, "", 94, 39, 30, 13, kRangeEdit},
    {IDC_STATIC, K::StaticText, "[dB]", 129, 39, 17, 14, kCtlGroup},
};

// A trackbar does not display its text, so "Slider1" is not seen. The two lower labels name the
// ends of its range, the file's start on the left and its end on the right.
constexpr DialogControlResource kFftPosControls[] = {
    {IDOK, K::DefPushButton, "OK", 28, 67, 50, 14, kCtlTabStop},
    {IDCANCEL, K::PushButton, "ｷｬﾝｾﾙ", 109, 67, 50, 14, kCtlTabStop},
    {IDC_SLIDER_FFTPOS, K::Trackbar, "Slider1", 27, 34, 133, 11,
     kCtlHorizontal | kCtlNoTicks | kCtlBothSides | kCtlTabStop},
    {IDC_STATIC, K::StaticText, "FFTを行う位置を指定してください", 48, 16, 102, 13, kCtlGroup},
    {IDC_STATIC, K::StaticText, "Waveファイルの先頭", 14, 47, 67, 12, kCtlGroup},
    {IDC_STATIC, K::StaticText, "Waveファイルの最後", 112, 46, 68, 12, kCtlGroup},
};

// Width and height must hold the controls: in the position dialog the last label ends at 112 + 68
// = 180 of 187 units, and the buttons end at 67 + 14 = 81 of 96.
constexpr DialogTemplateResource kDialogs[] = {
    {IDD_ABOUTBOX, "Sonalyxのﾊﾞｰｼﾞｮﾝ情報", 0, 0, 235, 55, kDialogFrame, kDialogFont, kDialogFontPoints,
     kAboutControls},
    {IDD_DLG_WINSEL, "窓関数選択", 0, 0, 187, 130, kDialogFrame, kDialogFont, kDialogFontPoints,
     kWinSelControls},
    {IDD_DLG_RNG, "レンジ", 0, 0, 175, 97, kDialogFrame, kDialogFont, kDialogFontPoints, kRangeControls},
    {IDD_DLG_FFTPOS, "FFTポジション", 0, 0, 187, 96, kDialogFrame, kDialogFont, kDialogFontPoints,
     kFftPosControls},
};

// ---- Icons ----

constexpr IconResource kIcons[] = {
    {IDR_MAINFRAME, "sonalyx"},
    {IDI_SECOND_ICON, "wave-document"},
};

// ---- Tool bar 128 and bitmap 128 ----

constexpr UINT kToolBarItems[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY,
    ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_SEPARATOR, ID_APP_ABOUT,
};

// Buttons are 16 by 15 pixels. The items are eight commands and three separators; separators take
// no picture, so the bitmap holds 8 * 16 = 128 pixels across, in the order of the commands.
constexpr ToolBarResource kToolBars[] = {
    {IDR_MAINFRAME, 1, 16, 15, kToolBarItems},
};

// The width follows the tool bar's buttons: a ninth command would need 144.
constexpr BitmapResource kBitmaps[] = {
    {IDR_MAINFRAME, 128, 15, 4},
};

// ---- Version block 1 ----

constexpr VersionStringResource kVersionStrings[] = {
    {"Comments", ""},
    {"CompanyName", "Sonalyx developers"},
    {"FileDescription", "Sonalyx MFC ｱﾌﾟﾘｹｰｼｮﾝ"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "Sonalyx"},
    {"LegalCopyright", "© 2026 Sonalyx developers"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "Sonalyx.EXE"},
    {"PrivateBuild", ""},
    {"ProductName", "Sonalyx ｱﾌﾟﾘｹｰｼｮﾝ"},
    {"ProductVersion", "1, 0, 0, 1"},
    {"SpecialBuild", ""},
};

// The version stands here as numbers and in kVersionStrings as the text "1, 0, 0, 1", under
// FileVersion and ProductVersion. A new version has to change both, and the about box's label.
constexpr VersionResource kVersion = {
    VS_VERSION_INFO, {1, 0, 0, 1}, {1, 0, 0, 1}, kVersionDebug, VersionOs::Windows32,
    VersionFileType::Application, 0x0411, 1200, kVersionStrings,
};

// Scans from the front, so the table needs no order and the first of two equal numbers wins. N is
// deduced from the array, so adding an entry needs no count to be updated. The result is null when
// no entry matches.
template <typename T, std::size_t N>
const T* FindById(const T (&table)[N], UINT nID)
{
    for (const T& entry : table)
        if (static_cast<UINT>(entry.nID) == nID)
            return &entry;
    return nullptr;
}

// Tables of strings are sorted by number.
template <std::size_t N>
const char* FindString(const StringResource (&table)[N], UINT nID)
{
    // Finds the first entry whose number is not below nID, which is the wanted one only if the
    // numbers are equal.
    const auto* it = std::lower_bound(std::begin(table), std::end(table), nID,
                                      [](const StringResource& s, UINT id) { return s.nID < id; });
    // The end test must come first, as the end cannot be read. With entries 10 and 20, a search
    // for 15 stops at 20 and gives null, and a search for 25 stops at the end.
    return it != std::end(table) && it->nID == nID ? it->text : nullptr;
}

} // namespace

const MenuResource* FindMenuResource(UINT nID) { return FindById(kMenus, nID); }

std::span<const AcceleratorResource> FindAcceleratorTable(UINT nID)
{
    // The key table carries no number of its own, so the match is made here.
    if (nID == IDR_MAINFRAME)
        return kMainAccelerators;
    // Callers can loop over the empty span without a test.
    return {};
}

// Searches the program's strings alone: AFX_IDS_UNTITLED, for example, is found by
// LoadFrameworkString and gives null here.
const char* LoadResourceString(UINT nID) { return FindString(kStrings, nID); }

std::span<const StringResource> AllResourceStrings() { return kStrings; }

const char* LoadFrameworkString(UINT nID) { return FindString(kFrameworkStrings, nID); }

std::span<const StringResource> AllFrameworkStrings() { return kFrameworkStrings; }

// Null for an unknown number, which WindowKindDialogName tests before it reads the controls.
const DialogTemplateResource* FindDialogTemplate(UINT nID) { return FindById(kDialogs, nID); }

const IconResource* FindIconResource(UINT nID) { return FindById(kIcons, nID); }

const ToolBarResource* FindToolBarResource(UINT nID) { return FindById(kToolBars, nID); }

const BitmapResource* FindBitmapResource(UINT nID) { return FindById(kBitmaps, nID); }

const VersionResource& GetVersionResource() { return kVersion; }

// Keys are compared with their case: "FileVersion" gives "1, 0, 0, 1", "fileversion" gives null.
const char* FindVersionString(const char* key)
{
    // strcmp must not be given a null pointer, so a null key counts as not found.
    if (key == nullptr)
        return nullptr;
    for (const VersionStringResource& s : kVersion.strings)
        if (std::strcmp(s.key, key) == 0)
            return s.value;
    return nullptr;
}
