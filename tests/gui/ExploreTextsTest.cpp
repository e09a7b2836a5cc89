// The window's texts: Japanese throughout, in the dialogs' font.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

TEST_F(ContextMenuTest, TheFiguresSpeakJapaneseAndTheMarkedRowNeverWraps)
{
    Explorer()->ShowFigures();
    FiguresWindow* figures = Explorer()->Figures();
    // The checks below measure real column widths, so the window must be on screen and laid out
    // first; the assertion ends the test if it never is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(figures));
    QTableWidget* table = figures->Table();
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
        headings << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, (QStringList{"番号", "窓関数", "利得", "利得 [dB]", "等価雑音帯域幅 [ビン]", "スカロップ損失 [dB]",
                                     "−3 dB 帯域幅 [ビン]", "−6 dB 帯域幅 [ビン]", "最大サイドローブ [dB]",
                                     "サイドローブ減衰 [dB/oct]"}));
    EXPECT_FALSE(table->wordWrap());
    for (int kind = 0; kind < WindowKind::kCount; ++kind) {
        // Qt's digit key codes are consecutive, so kind 3 sends Key_3. This works only while
        // kCount is at most 10, since the code after Key_9 is not a digit.
        QTest::keyClick(figures, static_cast<Qt::Key>(Qt::Key_0 + kind));
        // The selection is polled for up to two seconds, because the row's font and the column
        // widths are read only once this kind is current.
        ASSERT_TRUE(QTest::qWaitFor([&] { return figures->CurrentKind() == kind; }, 2000)) << kind;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(kind, c);
            // Bold text usually runs wider than regular, so each row is measured while it is
            // marked, its worst case for fitting in the column.
            ASSERT_TRUE(item->font().bold());
            const int text = QFontMetrics(item->font()).horizontalAdvance(item->text());
            EXPECT_LT(text, table->columnWidth(c)) << kind << " " << item->text().toStdString();
        }
    }
    // The whole table is in view.
    int width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    // If the columns together were wider than the viewport, part of the table could be reached
    // only by scrolling sideways.
    EXPECT_LE(width, table->viewport()->width());
}

TEST_F(ExploreTest, MessageBoxesUseTheDialogsFont)
{
    QFont shown;
    {
        // The handler is in place before the box is run, as it has to read the font and accept the
        // box while that box is open.
        test::WhenModal<QMessageBox> box([&](QMessageBox* b) {
            shown = b->font();
            b->accept();
        });
        QtMessageBoxRunner::Run(CString("x を読み込めません: 空のファイルです"));
    }
    const QFont dialogs = QtDialogHost::ResolveFont(CFont::ViewFontDescription().lfFaceName, 9);
    // QFontInfo gives the family the system really matched, so two requests that resolve to the
    // same installed font compare equal.
    EXPECT_EQ(QFontInfo(shown).family(), QFontInfo(dialogs).family());
    EXPECT_EQ(shown.pointSize(), 9);
}

// Every refusal the window tells is Japanese (the file's name aside), each with its reason.
TEST_F(ExploreTest, RefusalsAreToldInJapaneseOnly)
{
    test::TempDir dir;
    const std::string empty = dir.file("empty.wav");
    test::WriteFileBytes(empty, {});
    const std::string text = dir.file("notes.wav");
    test::WriteFileBytes(text, test::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    const std::string fifo = dir.file("fifo.wav");
    // The pipe has no writer, so a plain blocking open for reading would hang here instead of
    // failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::WaveSpec spec;
    spec.channels = 0;
    spec.data = test::Pcm16({1, 2, 3, 4});
    const std::string channels = dir.file("channels.wav");
    test::WriteFileBytes(channels, test::MakeWave(spec));
    // The channel count goes back to a valid 1, leaving the bit depth as the reason for refusing
    // the next file.
    spec.channels = 1;
    spec.bitsPerSample = 4;
    const std::string bits = dir.file("bits.wav");
    test::WriteFileBytes(bits, test::MakeWave(spec));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {empty, "空のファイルです"},
        {text, "読み込める音声ファイルではありません (テキスト)"},
        {dir.path(), "フォルダーは読み込めません"},
        {fifo, "通常のファイルではありません (名前付きパイプ)"},
        {channels, "チャンネル数が不正です (チャンネル数 = 0)"},
        {bits, "ビット長が 8 未満です (ビット長 = 4)"},
    };
    for (const Case& c : cases) {
        // Emptying the list on each pass makes the size check mean exactly one message per load,
        // and the assertion guards messages[0].
        messages.clear();
        View()->LoadWaveNamed(c.path.c_str());
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_EQ(messages[0], c.path + " を読み込めません: " + c.reason);
        // Beside the file's name only the chunk's tag is Latin.
        std::string rest = messages[0].substr(c.path.size());
        if (const auto at = rest.find("data "); at != std::string::npos)
            rest.erase(at, 5);
        for (const char ch : rest)
            EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(ch))) << messages[0];
    }
    EXPECT_FALSE(View()->m_bLoaded);
}

// Qt's own dialogs speak Japanese under any locale once Qt's translation is installed.
TEST(QtTranslationTest, QtsOwnTextsAreJapaneseUnderAnEnglishLocale)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end. The checks between use EXPECT, which lets a failure still reach that restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        // Built only after the default locale has become English, so the Japanese texts below
        // cannot come from a Japanese default.
        QtPlatform platform(*qApp);
        EXPECT_TRUE(platform.HasTranslations());
        // translate returns the source text when no translation is found, so a missing one would
        // show up here as "&Open".
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").toStdString(), "開く(&O)");
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "キャンセル");
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print").toStdString(), "印刷");
    }
    QLocale::setDefault(previous);
}

} // namespace
