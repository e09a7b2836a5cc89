// Reading a WAVE file into the signal record.
#include <cstdint>
#include <cstdlib>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "base/AfxRes.h"
#include "docview/CFrameWnd.h"
#include "docview/CWinApp.h"
#include "res/Messages.h"
#include "wave/LittleEndian.h"
#include "memory/MemoryBudget.h"
#include "wave/SampleBuffers.h"
#include "view/ChannelCaption.h"
#include "view/LoadFolder.h"
#include "view/SonalyxView.h"
#include "wave/NonFiniteSamples.h"
#include "wave/WaveFileReader.h"

std::int32_t CSonalyxView::ReadInt32(FILE* fp)
{
    unsigned char b[4];
    if (std::fread(b, 4, 1, fp) != 1)
        return 0;
    return LittleEndian32(b);
}

std::int32_t CSonalyxView::ReadInt16(FILE* fp)
{
    unsigned char b[2];
    if (std::fread(b, 2, 1, fp) != 1)
        return 0;
    return LittleEndian16(b);
}

BOOL CSonalyxView::AllocBuffers()
{
    SampleBuffers buffers;
    if (!buffers.Allocate(static_cast<std::size_t>(m_nFrames > 0 ? m_nFrames : 0)))
        return FALSE;
    WaveHeader header;
    ForEachLoadedMember([&](const char*, auto member, auto field) { header.*field = this->*member; });
    Signal().ReplaceRecord(header, std::move(buffers));
    m_pLeft = Signal().Left();
    m_pRight = Signal().Right();
    m_bAllocated = TRUE;
    return TRUE;
}

void CSonalyxView::OnWaveLoad()
{
    LoadWave();
    Changed();
}

void CSonalyxView::LoadWave()
{
    CString path;
    // Beside the "*.wav" of the initial name, the sound files the decoder reads and every
    // file: a sound file need not be named so.
    CFileDialog dlg(TRUE, "NULL", "*.wav", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "音声ファイル|*.wav;*.flac;*.mp3;*.ogg;*.oga;*.opus;*.m4a;*.mp4;*.aac;*.aif;*.aiff;*.aifc;*.w64;*.rf64;*.bw64;*.caf;*.wv;*.mka;*.mkv;*.webm;*.mov;*.WAV;*.FLAC;*.MP3;*.OGG;*.OGA;*.OPUS;*.M4A;*.MP4;*.AAC;*.AIF;*.AIFF;*.AIFC;*.W64;*.RF64;*.BW64;*.CAF;*.WV;*.MKA;*.MKV;*.WEBM;*.MOV|すべてのファイル|*||", nullptr);
    // It opens on the sound files, in the folder of the last load.
    dlg.SetFilterIndex(1);
    dlg.SetInitialDir(LoadFolder::Recall());
    if (dlg.DoModal() != IDOK)
        return;
    path = dlg.GetPathName();
    LoadWaveAndReport(path.GetString());
}

void CSonalyxView::LoadWaveAndReport(const char* path) { LoadFileAndReport(path, false); }

void CSonalyxView::LoadFileAndReport(const char* path, bool reportCannotOpen)
{
    // The window reads the file off its thread and comes back to FinishLoad.
    if (m_fnStartLoad && path != nullptr && m_fnStartLoad(path, reportCannotOpen))
        return;
    FinishLoad(path, LoadedSignal::Read(path, MemorySources{}), reportCannotOpen);
}

void CSonalyxView::FinishLoad(const char* path, LoadedSignal::Contents&& read, bool reportCannotOpen)
{
    const WaveLoadResult result = read.result;
    if (Signal().Adopt(std::move(read)))
        ShowLoaded();
    // A file that cannot be opened changes nothing and says nothing (unless asked, as for
    // a name typed on the command line); a refused one says why, and a load cut short says so.
    if (reportCannotOpen || result.error != WaveError::CannotOpen)
        if (const CString text = WaveLoadMessageText(path, result); !text.IsEmpty())
            AfxMessageBox(text);
    ShowLoadStatus(path, result);
    if (result) {
        LoadFolder::Remember(path);
        NoteMissingChannel();
    }
}

void CSonalyxView::NoteMissingChannel() const
{
    CWinApp* app = AfxGetApp();
    if (!m_bLoaded || HasChannel(Channel()) || app == nullptr || app->m_pMainWnd == nullptr)
        return;
    const CString notice = app->m_pMainWnd->GetIdleNotice();
    const std::string text = MissingChannelText(Channel());
    app->m_pMainWnd->SetIdleNotice(notice.IsEmpty() ? CString(text) : CString(notice.str() + "  " + text));
}

void CSonalyxView::ShowLoadStatus(const char* path, const WaveLoadResult& result)
{
    CWinApp* app = AfxGetApp();
    if (!result || app == nullptr || app->m_pMainWnd == nullptr)
        return;
    // A recording cut short says so until the next load, menu prompts aside; a whole one
    // brings the idle text back.
    app->m_pMainWnd->SetIdleNotice(WaveLoadStatusText(path, result));
}

WaveLoadResult CSonalyxView::LoadWave(const char* path)
{
    LoadedSignal::Contents read = LoadedSignal::Read(path, MemorySources{}, false);
    const WaveLoadResult result = read.result;
    if (Signal().Adopt(std::move(read)))
        ShowLoaded();
    return result;
}

WaveLoadResult CSonalyxView::LoadWave(FILE* fp) { return LoadWave(fp, MemorySources{}); }

WaveLoadResult CSonalyxView::LoadWave(FILE* fp, const MemorySources& memory)
{
    // The view's record changes only once the file is accepted and its samples are read.
    LoadedSignal::Contents read = LoadedSignal::ReadStream(fp, memory);
    const WaveLoadResult result = read.result;
    if (Signal().Adopt(std::move(read)))
        ShowLoaded();
    return result;
}
