/*
 * Computes the spectrogram's columns and reports a failure against the sound file. A result that
 * comes back is free of errors, so the caller can use its columns without looking at the error
 * field again.
 */
#include "cli/SpectrogramComputation.h"

namespace cli {

namespace {

const char* SpectrogramErrorText(analysis::SpectrogramError e)
{
    // The texts follow the file name in the printed line, so some read as its predicate, such as
    // "has no such channel".
    switch (e) {
    case analysis::SpectrogramError::None: return "";
    case analysis::SpectrogramError::BadRequest: return "the spectrogram cannot be made with these settings";
    case analysis::SpectrogramError::NoSignal: return "holds no samples to analyse";
    case analysis::SpectrogramError::ReadError: return "cannot be read";
    case analysis::SpectrogramError::NoSuchChannel: return "has no such channel";
    case analysis::SpectrogramError::OutOfMemory: return "not enough memory for the spectrogram";
    case analysis::SpectrogramError::Cancelled: return "cancelled";
    case analysis::SpectrogramError::Failed: return "the spectrogram failed";
    }
    return "";
}

} // namespace

std::optional<analysis::SpectrogramResult> ComputeSpectrogramOrReport(const SoundFileSource& source,
                                                                     const analysis::SpectrogramRequest& request,
                                                                     const QString& file)
{
    analysis::SpectrogramResult result = analysis::ComputeSpectrogram(source, request);
    // Handled ahead of the table because the source holds the system's error, which says more than
    // the general "cannot be read".
    if (result.error == analysis::SpectrogramError::ReadError) {
        PrintReadFailure(file, source.OsError());
        return std::nullopt;
    }
    if (result.error != analysis::SpectrogramError::None) {
        PrintFileError(file, SpectrogramErrorText(result.error));
        return std::nullopt;
    }
    return result;
}

} // namespace cli
