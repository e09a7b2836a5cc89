// The load's and the write's messages in both languages from the one table, each text
// as the user reads it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "res/MessageTable.h"
#include "res/Messages.h"

namespace {

// What value means depends on the error: file type bits for NotRegularFile, a bit count for
// BadBitsPerSample, a byte count for NoFrames. The memory refusal needs availableBytes and limit
// as well, which the caller sets afterwards. With WaveError::None the result is no refusal, and
// its texts must be empty.
WaveLoadResult Refused(WaveError error, std::int64_t value = 0, int osError = 0)
{
    WaveLoadResult r;
    r.error = error;
    r.value = value;
    r.osError = osError;
    return r;
}

TEST(MessageTable, EveryRefusalHasItsEnglishAndItsJapaneseText)
{
    // Sizes are shown in decimal units: 1600000000 bytes read as 1.6 GB and 900000000 as 900 MB.
    WaveLoadResult memory = Refused(WaveError::NotEnoughMemory, 1600000000);
    memory.availableBytes = 900000000;
    memory.limit = MemoryLimit::AddressSpace;
    // A copy, so that the limit alone differs and only the words in the closing brackets may
    // change.
    WaveLoadResult cgroup = memory;
    cgroup.limit = MemoryLimit::Cgroup;
    // EIO has no English wording in the table, so the text ends in the C library's own. Asking
    // strerror here keeps the test independent of how a given library words it.
    const std::string eio = std::strerror(EIO);
    struct Case {
        WaveLoadResult result;
        std::string english, japanese;
    };
    // CannotOpen chooses its words by osError: ENOENT, EPERM and ENAMETOOLONG each have their own,
    // while EIO gets the general sentence with the system's reason added. The numbers in brackets
    // are the value passed to Refused, so a zero or negative one must be printed as it is.
    const Case cases[] = {
        {Refused(WaveError::None), "", ""},
        {Refused(WaveError::CannotOpen, 0, ENOENT), "cannot be opened: not found", "ファイルが見つかりません"},
        {Refused(WaveError::CannotOpen, 0, EPERM), "cannot be opened: permission denied", "ファイルへのアクセスが拒否されました"},
        {Refused(WaveError::CannotOpen, 0, ENAMETOOLONG), "cannot be opened: name too long", "ファイル名が長すぎます"},
        {Refused(WaveError::CannotOpen, 0, EIO), "cannot be opened: " + eio, "ファイルを開けません (入出力エラー)"},
        {Refused(WaveError::IsDirectory), "is a directory", "フォルダーは読み込めません"},
        {Refused(WaveError::NotRegularFile, S_IFIFO), "not a regular file (a FIFO)", "通常のファイルではありません (名前付きパイプ)"},
        {Refused(WaveError::NotRegularFile, S_IFBLK), "not a regular file (a block device)",
         "通常のファイルではありません (ブロックデバイス)"},
        {Refused(WaveError::ReadError, 0, EIO), "read error: " + eio, "読み取りに失敗しました (入出力エラー)"},
        {Refused(WaveError::NoDataChunk), "no data chunk", "data チャンクがありません"},
        {Refused(WaveError::EmptyFile), "empty file", "空のファイルです"},
        {Refused(WaveError::BadChannels, 0), "channel count below 1 (channels = 0)", "チャンネル数が不正です (チャンネル数 = 0)"},
        {Refused(WaveError::BadBitsPerSample, 4), "fewer than 8 bits per sample (bits_per_sample = 4)",
         "ビット長が 8 未満です (ビット長 = 4)"},
        {Refused(WaveError::BadBytesPerSample, 72), "more than 8 bytes per sample (bits_per_sample = 72)",
         "1 サンプルが 8 バイトを超えています (ビット長 = 72)"},
        {Refused(WaveError::BadSampleRate, -5), "sample rate below 1 (sample_rate = -5)",
         "サンプリング周波数が不正です (サンプリング周波数 = -5)"},
        {Refused(WaveError::NoFrames, 3), "no whole frame of samples (data_bytes = 3)", "サンプルがありません (data チャンクのバイト数 = 3)"},
        {memory, "not enough memory for the samples: needs 1.6 GB, 900 MB available (the process's address-space limit)",
         "メモリが足りません: 1.6 GB 必要ですが、使えるのは 900 MB です (プロセスのアドレス空間の制限)"},
        {cgroup, "not enough memory for the samples: needs 1.6 GB, 900 MB available (the cgroup's memory limit)",
         "メモリが足りません: 1.6 GB 必要ですが、使えるのは 900 MB です (cgroup のメモリ制限)"},
        {Refused(WaveError::OutOfMemory, 7), "the sample buffers cannot be allocated (frames = 7)",
         "サンプル用のメモリを確保できません (フレーム数 = 7)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadReasonText(c.result, MessageLanguage::English), c.english);
        EXPECT_EQ(LoadReasonText(c.result, MessageLanguage::Japanese), c.japanese);
        // The window's function takes no language and must agree with the Japanese text of the
        // table.
        EXPECT_EQ(WaveLoadReasonText(c.result).str(), c.japanese);
    }
}

TEST(MessageTable, TheCutDataWarningInBothLanguagesAndNoneWithoutIt)
{
    WaveLoadResult cut;
    cut.warning = WaveWarning::DataCut;
    // 2^31 + 8000 bytes, 8001 more than the 2147483647 that are loaded, so the count must be
    // carried and printed in 64 bits.
    cut.dataBytesInFile = 2147491648;
    // The %1 in the file name looks like a placeholder. The Japanese text, which includes the
    // name, must show it unchanged instead of filling it in; the English text leaves the name out.
    EXPECT_EQ(LoadWarningText("a%1.wav", cut, MessageLanguage::English),
              "warning: the data chunk holds 2147491648 bytes; only the first 2147483647 are loaded");
    EXPECT_EQ(LoadWarningText("a%1.wav", cut, MessageLanguage::Japanese),
              "a%1.wav の data チャンクは 2147491648 バイトあります。読み込んだのは先頭の 2147483647 バイトだけです。");
    WaveLoadResult shortFile;
    shortFile.warning = WaveWarning::DataShort;
    // 340 frames are there of the 1000 stated, so the remaining 660 are the ones read as silence.
    shortFile.framesInFile = 340;
    shortFile.framesStated = 1000;
    EXPECT_EQ(LoadWarningText("a.wav", shortFile, MessageLanguage::English),
              "warning: the file ends after 340 of the 1000 frames its data chunk states; the rest reads as silence");
    // The window says it in its status bar, not in a message box.
    EXPECT_EQ(WaveLoadStatusText("a.wav", shortFile).str(),
              "a.wav は、ヘッダーの 1000 フレームのうち 340 フレームで終わっています。残りは無音として読みました。");
    EXPECT_EQ(WaveLoadMessageText("a.wav", shortFile).str(), "");
    // The reverse of the short file: cut data is left out of the status bar. Each of the two
    // warnings is therefore tested for the place where it must not appear.
    EXPECT_EQ(WaveLoadStatusText("a.wav", cut).str(), "");
    // A default result carries no warning, and an empty text is how the functions say that there
    // is nothing to show.
    EXPECT_EQ(LoadWarningText("a.wav", WaveLoadResult{}, MessageLanguage::English), "");
    EXPECT_EQ(WaveLoadMessageText("a.wav", WaveLoadResult{}).str(), "");
    // A refusal goes through the same message function as the warnings, with the file name put
    // before the reason.
    EXPECT_EQ(WaveLoadMessageText("a.wav", Refused(WaveError::NoDataChunk)).str(),
              "a.wav を読み込めません: data チャンクがありません");
}

TEST(MessageTable, TheDecodersWarningsSayWhatHappenedAndTheNonFiniteCountJoinsThem)
{
    WaveLoadResult damaged;
    // One warning value covers two cases, told apart by damagedPackets: above 0 the text counts
    // the skipped packets, at 0 it says that the stream could not be read to its end. Both give
    // the frames that were loaded.
    damaged.warning = WaveWarning::DamagedStream;
    damaged.framesDecoded = 4410;
    damaged.damagedPackets = 2;
    EXPECT_EQ(LoadWarningText("a.mka", damaged, MessageLanguage::English),
              "warning: the audio stream is damaged: 2 packet(s) skipped, 4410 frames loaded");
    // No packet skipped: the read failed, and it says so rather than "0 packet(s)".
    damaged.damagedPackets = 0;
    EXPECT_EQ(LoadWarningText("a.mka", damaged, MessageLanguage::English),
              "warning: the audio stream cannot be read to its end: 4410 frames loaded");
    EXPECT_EQ(LoadWarningText("a.mka", damaged, MessageLanguage::Japanese),
              "a.mka の音声ストリームは最後まで読めませんでした。4410 フレームを読み込みました。");
    // Set on the result that already has the stream warning, so the message must hold both: the
    // stream's line first, then the samples' line, with a newline between them.
    damaged.nonFiniteSamples = 12;
    // A null name is accepted here, as the English sentence does not mention the file.
    EXPECT_EQ(NonFiniteText(nullptr, damaged, MessageLanguage::English), "warning: 12 samples are not finite; read as 0");
    EXPECT_EQ(WaveLoadMessageText("a.mka", damaged).str(),
              "a.mka の音声ストリームは最後まで読めませんでした。4410 フレームを読み込みました。\n"
              "a.mka の 12 個のサンプルは数値ではありません (NaN または無限大)。0 として読みました。");
    EXPECT_EQ(NonFiniteText("a.mka", WaveLoadResult{}, MessageLanguage::English), "");
    // Samples too large to analyse and a tag read as PCM: each a line of its own in the window.
    WaveLoadResult odd;
    // Tag 0 is itself a tag to report, so zero cannot mean that there is none: this result gets
    // the warning, while the default result further down gets an empty text.
    odd.undecodedTag = 0x0000;
    odd.beyondRangeSamples = 3;
    EXPECT_EQ(UndecodedTagText(nullptr, odd, MessageLanguage::English),
              "warning: its format tag 0x0000 is no PCM and cannot be decoded; its bytes are read as PCM");
    EXPECT_EQ(BeyondRangeText(nullptr, odd, MessageLanguage::English),
              "warning: 3 samples lie beyond any float's range (2^128); read as 0");
    // The two lines keep a fixed order, the format tag before the samples out of range.
    EXPECT_EQ(WaveLoadMessageText("a.wav", odd).str(),
              "a.wav のフォーマットタグ 0x0000 は PCM ではなく、デコードもできません。バイトを PCM として読みました。\n"
              "a.wav の 3 個のサンプルは浮動小数点の範囲 (2^128) を超えています。0 として読みました。");
    EXPECT_EQ(UndecodedTagText("a.wav", WaveLoadResult{}, MessageLanguage::English), "");
    EXPECT_EQ(BeyondRangeText("a.wav", WaveLoadResult{}, MessageLanguage::English), "");
    WaveLoadResult changed = Refused(WaveError::ReadError);
    // kFileChangedError travels in osError in place of a system error number. The text then
    // replaces the whole "read error: ..." sentence instead of being added to it.
    changed.osError = kFileChangedError;
    EXPECT_EQ(LoadReasonText(changed, MessageLanguage::English), "the file changed while it was read");
    WaveLoadResult playlist = Refused(WaveError::NamesOtherInputs);
    // The detail names the kind of description found and is shown in brackets in both languages.
    playlist.detail = "SDP";
    EXPECT_EQ(LoadReasonText(playlist, MessageLanguage::English), "a playlist or stream description, not a sound file (SDP)");
    EXPECT_EQ(WaveLoadReasonText(playlist).str(), "再生リストかストリームの記述で、音声ファイルではありません (SDP)");
}

TEST(MessageTable, AFileReadInPlaceIsSaidInTheStatusBarWithAnyShortfall)
{
    WaveLoadResult inPlace;
    inPlace.readInPlace = true;
    // Above the 2 GiB (2147483648 bytes) that the record holds, and too large for a signed 32-bit
    // count.
    inPlace.dataBytesInFile = 3000000000;
    EXPECT_EQ(InPlaceText("a.wav", inPlace, MessageLanguage::English),
              "its 3000000000 bytes of samples are beyond what the record holds (2 GiB); they are analysed without it");
    EXPECT_EQ(WaveLoadStatusText("a.wav", inPlace).str(),
              "a.wav のサンプルは 3000000000 バイトあり、記録 (2 GiB まで) に収まらないため、記録を介さずに解析しています。");
    EXPECT_EQ(WaveLoadMessageText("a.wav", inPlace).str(), "");  // no box to click away
    inPlace.warning = WaveWarning::DataShort;
    inPlace.framesInFile = 340;
    // 750000000 frames of 4 bytes make the 3000000000 bytes set above.
    inPlace.framesStated = 750000000;
    // Both facts share the one status line: reading in place comes first, then the shortfall, two
    // spaces apart. Neither may push the other out.
    EXPECT_EQ(WaveLoadStatusText("a.wav", inPlace).str(),
              "a.wav のサンプルは 3000000000 バイトあり、記録 (2 GiB まで) に収まらないため、記録を介さずに解析しています。  "
              "a.wav は、ヘッダーの 750000000 フレームのうち 340 フレームで終わっています。残りは無音として読みました。");
    EXPECT_EQ(InPlaceText("a.wav", WaveLoadResult{}, MessageLanguage::English), "");
}

TEST(MessageTable, WriteFailuresByTheirErrno)
{
    struct Case {
        int error;
        std::string japanese;
    };
    // ENOSPC and EDQUOT share one sentence. EIO stands for the codes without a Japanese sentence,
    // which show their number; it is built from the constant rather than written out as a digit.
    const Case cases[] = {
        {ENOSPC, "ディスクの空きが足りません。"}, {EDQUOT, "ディスクの空きが足りません。"},
        {EACCES, "書き込む権限がありません。"},   {ENOTDIR, "フォルダーがありません。"},
        {EROFS, "読み取り専用の場所です。"},     {EISDIR, "フォルダーには書き込めません。"},
        {EFBIG, "ファイルが大きすぎます。"},     {EIO, "エラー番号 " + std::to_string(EIO)},
    };
    for (const Case& c : cases) {
        // The code is printed on failure because two rows expect the same text, which alone would
        // not tell which row failed.
        EXPECT_EQ(WriteFailureReason(c.error, MessageLanguage::Japanese), c.japanese) << c.error;
        // The English reason is the system's own text for every row, including those with a
        // Japanese sentence.
        EXPECT_EQ(WriteFailureReason(c.error, MessageLanguage::English), std::strerror(c.error));
    }
}

} // namespace
