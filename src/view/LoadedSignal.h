// The signal the program has loaded, held by the document: its samples (shared, so a
// worker that reads them keeps them), the file's facts, its path and decoded-format line,
// the channel the analysis reads and that channel's samples, and a number that grows
// with every load. A file is read into Contents on any thread, complete, and adopted on
// the UI thread at once, so what is shown changes only when the new signal is whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/WelchAverage.h"
#include "memory/MemoryBudget.h"
#include "source/OpenSoundFile.h"
#include "source/SignalSource.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

class SampleBuffers;

// How a load keeps the samples. The window keeps a PCM WAVE in the record of doubles up
// to a limit and reads a larger one in place; a decoded file stays in its own sample
// width. With record set, every file that fits goes into the record.
struct LoadKeeping {
    bool record = false;
    std::int64_t recordLimitBytes = std::int64_t{1} << 30;  // the record's two channels of doubles
};

class LoadedSignal {
public:
    // What a read of a file gives, before anything shown changes.
    using Contents = OpenedSoundFile;
    // How far a read is (bytes of the file), and a stop; read from another thread while it
    // runs. The same shape as an average's, so the window's long work has one.
    using ReadProgress = analysis::AverageProgress;
    using Keeping = LoadKeeping;

    LoadedSignal() = default;
    ~LoadedSignal();
    LoadedSignal(const LoadedSignal&) = delete;
    LoadedSignal& operator=(const LoadedSignal&) = delete;

    // Reads a sound file of any kind (OpenSoundFile): a PCM WAVE through the WAVE reader,
    // anything else through the decoder, kept as keeping says. A file beyond the record's
    // sizes is kept as the source read in place (result.readInPlace). With decode false
    // only the WAVE reader reads it, into the record.
    static Contents Read(const char* path, const MemorySources& memory, bool decode = true,
                         ReadProgress* progress = nullptr, Keeping keeping = {});
    // A PCM WAVE from a stream the caller opened and closes; no path.
    static Contents ReadStream(FILE* fp, const MemorySources& memory);
    // An accepted read becomes the signal, with the next load number; a refused one
    // changes nothing. False for a refused one.
    bool Adopt(Contents&& contents);
    // A signal read in place from source, which the caller keeps while it is shown.
    void Show(const WaveHeader& header, const SignalSource& source, std::string decodedFormat);
    // The same for a source kept here until the next load.
    void Show(const WaveHeader& header, std::shared_ptr<const SignalSource> source, std::string decodedFormat);
    // The record's two buffers replaced by those given, of header's facts (a new load number).
    void ReplaceRecord(const WaveHeader& header, SampleBuffers&& buffers);

    // Nothing loaded any more (a new load number): the samples go, announced first.
    void Release();
    // The bytes the samples of this load hold (the record, the decoded samples and the
    // chosen channel's).
    std::int64_t HeldBytes() const;

    bool IsLoaded() const { return m_loaded; }
    // 0 before the first load; every accepted load and every signal shown adds one.
    std::uint64_t LoadNumber() const { return m_loadNumber; }
    const WaveHeader& Header() const { return m_contents.header; }
    double* Left() const;
    double* Right() const;
    const std::string& Path() const { return m_contents.path; }
    const std::string& DecodedFormat() const { return m_contents.decodedFormat; }
    // The source read in place instead of the record; nullptr for a record.
    const SignalSource* Shown() const { return m_pShown; }
    // Keeps the samples of this load (record, decoded channels, chosen channel) alive for
    // a worker that reads them after the next load.
    std::shared_ptr<const void> KeepAlive() const;

    // The channel the analysis reads; the left (or only) one unless chosen otherwise.
    const ChannelChoice& Channel() const { return m_channel; }
    bool HasChannel(const ChannelChoice& choice) const;
    // NoSuchChannel when the signal has no such channel: the choice stays for the next file.
    SourceError SetChannel(const ChannelChoice& choice);
    // The chosen mix, or channel beyond the record's two, once made; else nullptr.
    const double* ChosenSamples() const;

    // Called before samples that readers may hold are dropped (a load, a channel, the end).
    std::function<void()> beforeFreed;

private:
    SourceError RefreshChannel();
    void AnnounceFree();
    // Announces the free when samples a reader may hold are about to go.
    void AnnounceFreeIfHeld();

    Contents m_contents;
    const SignalSource* m_pShown = nullptr;
    bool m_loaded = false;
    std::uint64_t m_loadNumber = 0;
    ChannelChoice m_channel;
    std::shared_ptr<const std::vector<double>> m_chosen;
};
