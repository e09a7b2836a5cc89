/*
 * Checks the program's resource tables (strings, menu, accelerator keys, dialogs, tool bar,
 * bitmap, icons and version data) against literal copies of what they must hold. A test fetches an
 * entry by number or key through a lookup function, makes sure it exists, then compares it field
 * by field. Lookups that should miss are tested too: most must give null, the accelerator one an
 * empty table. Menu lines, keys, dialog controls and tool bar items are compared by position, so
 * reordering them fails a test even when the contents are unchanged. The tests share constant
 * tables and helpers but no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "res/ResourceTables.h"
#include "res/resource.h"

namespace {

// One expected string, compared byte for byte, so half-width and full-width kana count as
// different text. A newline separates parts that MFC reads by position: in 57606 the status bar
// prompt comes before it and the tool tip after it. String 128 packs seven document template
// fields this way, and its empty ones must stay, or the later fields would shift.
struct ShownString {
    UINT id;
    const char* text;
};

// Every string the user can see, as the program must show it.
const ShownString kShownStrings[] = {
    {128, "Sonalyx\n\nSonalyx\n\n\nSonalyx.Document\nSonalyx Document"},
    {57344, "Sonalyx"},
    {57345, "ﾚﾃﾞｨ"},
    {57606, "ﾌﾟﾘﾝﾀ/印刷ｵﾌﾟｼｮﾝの変更\n印刷設定"},
    {57607, "作業中のﾌｧｲﾙを印刷\n印刷"},
    {57609, "印刷ｲﾒｰｼﾞを表示\n印刷ﾌﾟﾚﾋﾞｭｰ"},
    {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示\nﾊﾞｰｼﾞｮﾝ情報"},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示\n終了"},
    {59392, "ﾂｰﾙ ﾊﾞｰの 表示/非表示\nﾂｰﾙ ﾊﾞｰの表示切り替え"},
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示\nｽﾃｰﾀｽ ﾊﾞｰの表示切り替え"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59142, "ｶﾅ"},
    {61184, "ｳｨﾝﾄﾞｳのｻｲｽﾞを変更"},
    {61185, "ｳｨﾝﾄﾞｳの位置を変更"},
    {61186, "ｳｨﾝﾄﾞｳを最小化する"},
    {61187, "ｳｨﾝﾄﾞｳを最大化する"},
    {61188, "次のｳｨﾝﾄﾞｳに切り替える"},
    {61189, "前のｳｨﾝﾄﾞｳに切り替える"},
    {61190, "作業中のｳｨﾝﾄﾞｳを閉じ、変更したﾌｧｲﾙの保存を指示"},
    {61202, "ｳｨﾝﾄﾞｳを通常のｻｲｽﾞに戻す"},
    {61203, "ｱﾌﾟﾘｹｰｼｮﾝの切り替え"},
    {61445, "印刷ﾌﾟﾚﾋﾞｭｰ ﾓｰﾄﾞの終わり\nﾌﾟﾚﾋﾞｭｰのｷｬﾝｾﾙ"},
};

// The never-shown standard prompts: present, but their texts are ours.
const UINT kUnshownIds[] = {57600, 57601, 57602, 57603, 57604, 57605, 57632, 57633, 57634,
                            57635, 57636, 57637, 57640, 57641, 57642, 57643, 57644, 57653,
                            57680, 57681, 59136, 59140, 59141};

TEST(ResourceStrings, ShownTextsAreExact)
{
    for (const ShownString& s : kShownStrings) {
        SCOPED_TRACE(s.id);
        const char* text = LoadResourceString(s.id);
        // Stops the whole test at the first missing string; a wrong text is only recorded and the
        // loop goes on. The trace names the id in either case.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, s.text);
    }
}

// Accounts for the whole table: 24 shown strings, 23 unshown prompts and 16 recent-file entries
// make 63. A string added to the table therefore fails here until it is listed and both counts are
// raised.
TEST(ResourceStrings, TableHoldsSixtyThreeDistinctStrings)
{
    std::set<UINT> ids;
    for (const StringResource& s : AllResourceStrings())
        ids.insert(s.nID);
    EXPECT_EQ(AllResourceStrings().size(), 63u);
    // The set drops repeated ids, so a size equal to the table's proves that no id occurs twice.
    EXPECT_EQ(ids.size(), 63u);
    for (UINT id : kUnshownIds) {
        SCOPED_TRACE(id);
        // Must come before strlen, which has undefined behaviour on a null pointer.
        ASSERT_NE(LoadResourceString(id), nullptr);
        EXPECT_GT(std::strlen(LoadResourceString(id)), 0u);
    }
    // Relies on the sixteen recent-file ids being consecutive; they all share one prompt.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id)
        EXPECT_STREQ(LoadResourceString(id), "指定のﾌｧｲﾙを開く") << id;
}

TEST(ResourceStrings, OwnCommandsAndUnknownNumbersHaveNone)
{
    // The UINT braces give the list a single element type, which the range-for needs to deduce it.
    // 57608 is a gap between two ids that do have strings, so a lookup that settled for the
    // nearest entry would be caught.
    for (UINT id : {UINT{ID_WAVE_LOAD}, UINT{ID_CALC_WINDOW}, UINT{ID_DRAW_RANGE}, UINT{ID_CALC_FFTPOS},
                    UINT{0}, UINT{57608}, UINT{99999}})
        EXPECT_EQ(LoadResourceString(id), nullptr) << id;
}

TEST(ResourceMenu, PopupsItemsAndCommandsInOrder)
{
    const MenuResource* menu = FindMenuResource(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> lines;
    // Flattens the two-level menu into one list of lines: popups flush left, items indented and
    // followed by their command number. One comparison then covers nesting, order, texts and
    // commands. The separator test comes first, so a separator's text is never read.
    for (const MenuPopupResource& popup : menu->popups) {
        lines.push_back(popup.text);
        for (const MenuItemResource& item : popup.items)
            lines.push_back(item.IsSeparator() ? std::string("  -") : "  " + std::string(item.text) + " " +
                                                                          std::to_string(item.nID));
    }
    const std::vector<std::string> expected = {
        "Waveファイル(&W)",
        "  読み込み(&L) 32771",
        "演算(&C)",
        "  窓関数(&W) 32773",
        "  FFTポジション(&P) 32775",
        "描画(&B)",
        "  レンジ(&R) 32774",
        "印刷(&P)",
        "  印刷(&P)...\tCtrl+P 57607",
        "  印刷ﾌﾟﾚﾋﾞｭｰ(&V) 57609",
        "  ﾌﾟﾘﾝﾀの設定(&R)... 57606",
        "  -",
        "  ｱﾌﾟﾘｹｰｼｮﾝの終了(&X) 57665",
        "表示(&V)",
        "  ﾂｰﾙ ﾊﾞｰ(&T) 59392",
        "  ｽﾃｰﾀｽ ﾊﾞｰ(&S) 59393",
        "ﾍﾙﾌﾟ(&H)",
        "  Sonalyx のﾊﾞｰｼﾞｮﾝ情報(&A)... 57664",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(FindMenuResource(129), nullptr);
}

TEST(ResourceAccelerators, KeysInDeclaredOrder)
{
    struct Row {
        AccelKey key;
        WORD modifiers;
        UINT cmd;
    };
    const Row expected[] = {
        {AccelKey::N, kAccelControl, 57600},  {AccelKey::O, kAccelControl, 57601},
        {AccelKey::S, kAccelControl, 57603},  {AccelKey::P, kAccelControl, 57607},
        {AccelKey::Z, kAccelControl, 57643},  {AccelKey::X, kAccelControl, 57635},
        {AccelKey::C, kAccelControl, 57634},  {AccelKey::V, kAccelControl, 57637},
        {AccelKey::Back, kAccelAlt, 57643},   {AccelKey::Delete, kAccelShift, 57635},
        {AccelKey::Insert, kAccelControl, 57634}, {AccelKey::Insert, kAccelShift, 57637},
        {AccelKey::F6, kAccelNone, 57680},    {AccelKey::F6, kAccelShift, 57681},
    };
    const auto table = FindAcceleratorTable(IDR_MAINFRAME);
    // Sizes must match before the loop, which indexes both arrays with the same counter.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].modifiers, expected[i].modifiers);
        EXPECT_EQ(table[i].nCmd, expected[i].cmd);
    }
    // None of the program's own commands has a key.
    for (const AcceleratorResource& a : table)
        EXPECT_GE(a.nCmd, 57600u);
    EXPECT_TRUE(FindAcceleratorTable(130).empty());
}

// One expected control. The id is signed because static texts carry -1.
struct ControlRow {
    int id;
    DialogControlKind kind;
    const char* text;
    int x, y, cx, cy;
};

// Compares controls by position rather than by id, since ids can repeat: template 131 has four
// static texts numbered -1. A wrong count returns from this helper only, and the calling test
// carries on.
void ExpectControls(const DialogTemplateResource& dlg, const std::vector<ControlRow>& rows)
{
    ASSERT_EQ(dlg.controls.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const DialogControlResource& c = dlg.controls[i];
        EXPECT_EQ(c.nID, rows[i].id);
        EXPECT_EQ(c.kind, rows[i].kind);
        EXPECT_STREQ(c.text, rows[i].text);
        EXPECT_EQ(c.x, rows[i].x);
        EXPECT_EQ(c.y, rows[i].y);
        EXPECT_EQ(c.cx, rows[i].cx);
        EXPECT_EQ(c.cy, rows[i].cy);
    }
}

using K = DialogControlKind;

TEST(ResourceDialogs, TemplatesAsDeclared)
{
    struct Frame {
        UINT id;
        const char* caption;
        int cx, cy;
    };
    for (const Frame& f : {Frame{100, "Sonalyxのﾊﾞｰｼﾞｮﾝ情報", 235, 55}, Frame{130, "窓関数選択", 187, 130},
                           Frame{131, "レンジ", 175, 97}, Frame{132, "FFTポジション", 187, 96}}) {
        SCOPED_TRACE(f.id);
        const DialogTemplateResource* dlg = FindDialogTemplate(f.id);
        // A missing template ends the test here, so the dereferences of 100, 130, 131 and 132
        // further down are reached only when all four exist.
        ASSERT_NE(dlg, nullptr);
        EXPECT_STREQ(dlg->caption, f.caption);
        EXPECT_EQ(dlg->x, 0);
        EXPECT_EQ(dlg->y, 0);
        EXPECT_EQ(dlg->cx, f.cx);
        EXPECT_EQ(dlg->cy, f.cy);
        // The font name is spelled with full-width letters; the ASCII spelling would not match.
        EXPECT_STREQ(dlg->fontName, "ＭＳ Ｐゴシック");
        EXPECT_EQ(dlg->fontPoints, 9);
        // Equality, not a mask test: an extra style bit fails as surely as a missing one.
        EXPECT_EQ(dlg->style, DWORD{kDlgPopup | kDlgCaption | kDlgSysMenu | kDlgModalFrame | kDlgSetFont});
        // OK is the first tab stop, so it has the focus when the dialog opens.
        for (const DialogControlResource& c : dlg->controls) {
            // Only the first control with the flag is examined. It need not be the first control:
            // in template 100 OK stands at index 3.
            if (c.flags & kCtlTabStop) {
                EXPECT_EQ(c.nID, IDOK);
                EXPECT_EQ(c.kind, K::DefPushButton);
                break;
            }
        }
    }
    EXPECT_EQ(FindDialogTemplate(128), nullptr);

    ExpectControls(*FindDialogTemplate(130), {
        {1, K::DefPushButton, "OK", 120, 44, 50, 14},
        {2, K::PushButton, "ｷｬﾝｾﾙ", 120, 77, 50, 14},
        {1000, K::AutoRadioButton, "なし （Rectangle窓）", 27, 16, 74, 14},
        {1001, K::AutoRadioButton, "Hanning窓", 27, 33, 74, 14},
        {1002, K::AutoRadioButton, "Hamming窓", 27, 50, 74, 14},
        {1003, K::AutoRadioButton, "Blackman窓", 27, 67, 74, 14},
        {1004, K::AutoRadioButton, "Blackman-Harris窓", 27, 84, 74, 14},
        {1005, K::AutoRadioButton, "Bartlett窓", 27, 101, 74, 14},
    });
    ExpectControls(*FindDialogTemplate(131), {
        {1, K::DefPushButton, "OK", 28, 65, 50, 14},
        {2, K::PushButton, "ｷｬﾝｾﾙ", 97, 65, 50, 14},
        {-1, K::StaticText, "周波数軸 Max =", 35, 20, 57, 13},
        {1001, K::Edit, "", 94, 17, 30, 13},
        {-1, K::StaticText, "[Hz]", 129, 21, 17, 14},
        {-1, K::StaticText, "スペクトル Max =", 34, 42, 57, 13},
        {1002, K::Edit, "", 94, 39, 30, 13},
        {-1, K::StaticText, "[dB]", 129, 39, 17, 14},
    });
    ExpectControls(*FindDialogTemplate(132), {
        {1, K::DefPushButton, "OK", 28, 67, 50, 14},
        {2, K::PushButton, "ｷｬﾝｾﾙ", 109, 67, 50, 14},
        {1002, K::Trackbar, "Slider1", 27, 34, 133, 11},
        {-1, K::StaticText, "FFTを行う位置を指定してください", 48, 16, 102, 13},
        {-1, K::StaticText, "Waveファイルの先頭", 14, 47, 67, 12},
        {-1, K::StaticText, "Waveファイルの最後", 112, 46, 68, 12},
    });
    const DialogTemplateResource& about = *FindDialogTemplate(100);
    // The icon's image number and the no-prefix flag have no column in ControlRow, so this dialog
    // is checked directly. The count is asserted first to make indexes 0 to 3 valid.
    ASSERT_EQ(about.controls.size(), 4u);
    EXPECT_EQ(about.controls[0].kind, K::StaticIcon);
    EXPECT_EQ(about.controls[0].nImage, UINT{IDR_MAINFRAME});
    EXPECT_STREQ(about.controls[1].text, "Sonalyx Version 1.0");
    EXPECT_TRUE(about.controls[1].flags & kCtlNoPrefix);
    EXPECT_EQ(about.controls[3].nID, IDOK);
}

// In a Windows dialog a group runs from one control with the group flag to the next such control.
// With a single flag, on the first radio button, the six buttons exclude one another; a second
// flag among them would let two be selected at once.
TEST(ResourceDialogs, RadioGroupStartsAtRectangleAndRunsToTheEnd)
{
    const DialogTemplateResource& dlg = *FindDialogTemplate(IDD_DLG_WINSEL);
    std::vector<int> groupStarts;
    for (const DialogControlResource& c : dlg.controls)
        if (c.flags & kCtlGroup)
            groupStarts.push_back(c.nID);
    EXPECT_EQ(groupStarts, std::vector<int>{IDC_WIN_RECT});
}

TEST(ResourceOthers, ToolBarBitmapIconsAndVersion)
{
    const ToolBarResource* bar = FindToolBarResource(IDR_MAINFRAME);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->version, 1);
    EXPECT_EQ(bar->buttonWidth, 16);
    EXPECT_EQ(bar->buttonHeight, 15);
    const std::vector<UINT> items(bar->items.begin(), bar->items.end());
    // Zeros are separators. They take no picture, so the eight remaining commands need a bitmap of
    // 8 * 16 = 128 pixels, as checked below.
    EXPECT_EQ(items, (std::vector<UINT>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 0, 57664}));
    const BitmapResource* bmp = FindBitmapResource(IDR_MAINFRAME);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->width, 8 * bar->buttonWidth);
    EXPECT_EQ(bmp->height, 15);
    EXPECT_EQ(bmp->bitsPerPixel, 4);

    ASSERT_NE(FindIconResource(128), nullptr);
    ASSERT_NE(FindIconResource(129), nullptr);
    EXPECT_STRNE(FindIconResource(128)->baseName, FindIconResource(129)->baseName);
    EXPECT_EQ(FindIconResource(130), nullptr);

    const VersionResource& v = GetVersionResource();
    EXPECT_EQ(v.nID, 1u);
    // The version is held both as four numbers and as the text "1, 0, 0, 1" checked below; a
    // version change must update both.
    const WORD expectedVersion[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.fileVersion[i], expectedVersion[i]);
        EXPECT_EQ(v.productVersion[i], expectedVersion[i]);
    }
    EXPECT_EQ(v.fileFlags, DWORD{kVersionDebug});
    EXPECT_EQ(v.language, 0x0411);
    EXPECT_EQ(v.codePage, 1200);
    EXPECT_STREQ(FindVersionString("FileDescription"), "Sonalyx MFC ｱﾌﾟﾘｹｰｼｮﾝ");
    EXPECT_STREQ(FindVersionString("FileVersion"), "1, 0, 0, 1");
    EXPECT_STREQ(FindVersionString("InternalName"), "Sonalyx");
    EXPECT_STREQ(FindVersionString("OriginalFilename"), "Sonalyx.EXE");
    EXPECT_STREQ(FindVersionString("ProductName"), "Sonalyx ｱﾌﾟﾘｹｰｼｮﾝ");
    EXPECT_STREQ(FindVersionString("ProductVersion"), "1, 0, 0, 1");
    for (const char* key : {"Comments", "LegalTrademarks", "PrivateBuild", "SpecialBuild"})
        EXPECT_STREQ(FindVersionString(key), "") << key;
    // For these two keys only presence is checked, not the text.
    EXPECT_NE(FindVersionString("CompanyName"), nullptr);
    EXPECT_NE(FindVersionString("LegalCopyright"), nullptr);
    EXPECT_EQ(FindVersionString("NoSuchKey"), nullptr);
}

} // namespace
