// The _sonalyx extension: the commands of sonalyx-cli run in-process, their output
// kept, so that Python gets the very numbers the CLI prints. The GIL is released while
// a command works.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <QStringList>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/BatchReport.h"
#include "cli/CapturedCommand.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "res/SonalyxResources.h"

namespace py = pybind11;

namespace {

// The commands Run accepts, by name; batch is not among them, as its rows come through BatchRow.
// The map is made on the first call and lives until the process ends, so an iterator into it stays
// valid while a command runs without the GIL.
const std::map<std::string, cli::CommandFunction>& Commands()
{
    static const std::map<std::string, cli::CommandFunction> commands{
        {"info", cli::RunInfo},         {"peaks", cli::RunPeaks},     {"measure", cli::RunMeasure},
        {"spectrum", cli::RunSpectrum}, {"spectrogram", cli::RunSpectrogram}, {"window", cli::RunWindow}};
    return commands;
}

QStringList ToArgs(const std::string& command, const std::vector<std::string>& args)
{
    QStringList list{QString::fromStdString(command)};
    for (const std::string& a : args)
        list << cli::DecodeArgument(a.c_str());
    return list;
}

// (exit code, stdout bytes, stderr text) of sonalyx-cli COMMAND ARGS...
std::tuple<int, py::bytes, std::string> Run(const std::string& command, const std::vector<std::string>& args)
{
    const auto it = Commands().find(command);
    if (it == Commands().end())
        throw py::value_error("no such command: " + command);
    const QStringList list = ToArgs(command, args);
    // Declared outside the block so that the result outlives it: the command runs without the GIL,
    // and py::bytes below is a Python object that needs it again.
    cli::CapturedRun run;
    {
        py::gil_scoped_release release;
        run = cli::RunCaptured(it->second, list, false);
    }
    // The output goes back byte for byte; err, a std::string, is decoded by pybind11 as UTF-8 into
    // a str.
    return {run.exitCode, py::bytes(run.out), run.err};
}

// The row of sonalyx-cli batch for path: (its JSON text, whether it holds an error).
std::tuple<std::string, bool> BatchRow(const std::string& path, const std::vector<std::string>& products,
                                       const std::vector<std::vector<std::string>>& options, const std::string& picturesDir,
                                       bool oneCore)
{
    QStringList names;
    for (const std::string& p : products)
        names << QString::fromStdString(p);
    std::vector<QStringList> given;
    for (const std::vector<std::string>& o : options) {
        QStringList option;
        for (const std::string& part : o)
            option << cli::DecodeArgument(part.c_str());
        given.push_back(option);
    }
    // The parameter is accepted only when empty: a picture directory raises ValueError before a
    // plan is made or the file touched.
    if (!picturesDir.empty())
        throw py::value_error("pictures are made by sonalyx-cli batch --pictures");
    std::string error;
    const std::optional<cli::BatchPlan> plan = cli::MakeBatchPlan(names, given, {}, error);
    if (!plan)
        throw py::value_error("batch: " + error);
    cli::BatchRow row;
    {
        py::gil_scoped_release release;
        if (const std::optional<std::string> usage = cli::BatchUsageError(*plan)) {
            // The GIL is taken back to make the exception. Unwinding ends acquire and then
            // release, so pybind11 turns it into a ValueError with the GIL held.
            py::gil_scoped_acquire acquire;
            throw py::value_error(*usage);
        }
        row = cli::MakeBatchRow(cli::DecodeArgument(path.c_str()), *plan, oneCore);
    }
    // An error met while making the row comes back as the flag beside the row's text, while a bad
    // plan or usage raises.
    return {row.json, row.error};
}

// (samples as float64, stderr text): the channel of the file as a load reads it; an
// empty array and the reason when it is refused.
std::tuple<py::array_t<double>, std::string> Load(const std::string& path, const std::string& channelName)
{
    const std::optional<ChannelChoice> channel = cli::ParseChannel(QString::fromStdString(channelName));
    if (!channel)
        throw py::value_error("channel takes left, right, mid, side or N, not '" + channelName + "'");
    std::vector<double> samples;
    cli::CommandCapture capture;
    {
        py::gil_scoped_release release;
        // The address of a local is handed over, so it must be withdrawn before this function
        // returns; the failures handled inside mark capture.out and run on to the reset instead of
        // returning.
        cli::SetCommandCapture(&capture);
        const QString name = cli::DecodeArgument(path.c_str());
        if (const std::unique_ptr<SoundFileSource> source = cli::OpenOrReport(name, *channel)) {
            try {
                // The whole channel is held at once, so a long file can run out of memory here;
                // the catch below turns that into a refusal.
                samples.resize(static_cast<std::size_t>(source->Facts().frames));
                if (source->Read(*channel, 0, samples.size(), samples.data()) != SourceError::None) {
                    cli::PrintFileError(name, QString("read error: ") +
                                                  std::strerror(source->OsError() != 0 ? source->OsError() : EIO));
                    samples.clear();
                    capture.out = "failed";
                }
            } catch (const std::bad_alloc&) {
                cli::PrintFileError(name, "not enough memory");
                capture.out = "failed";
            }
        } else {
            capture.out = "failed";
        }
        cli::SetCommandCapture(nullptr);
    }
    // Text in out is the mark of failure set above. The caller gets an empty array with the
    // reason, or a stock phrase when err is empty.
    if (!capture.out.empty())
        return {py::array_t<double>(0), capture.err.empty() ? std::string("cannot be loaded") : capture.err};
    // Made only now that the GIL is held again; the samples are copied, so NumPy owns its memory
    // and the vector goes with this call.
    py::array_t<double> array(static_cast<py::ssize_t>(samples.size()));
    std::memcpy(array.mutable_data(), samples.data(), samples.size() * sizeof(double));
    return {array, capture.err};
}

} // namespace

PYBIND11_MODULE(_sonalyx, m)
{
    // Set when the module is imported, before Python can call any command through it.
    AfxSetResourceLoader(&SonalyxResources());
    m.doc() = "The commands of sonalyx-cli in-process; use the sonalyx package, not this module.";
    m.def("run", &Run, py::arg("command"), py::arg("args"),
          "(exit code, stdout bytes, stderr text) of sonalyx-cli COMMAND ARGS..., run in this process.");
    m.def("batch_row", &BatchRow, py::arg("path"), py::arg("products"), py::arg("options"), py::arg("pictures") = "",
          py::arg("one_core") = false, "(JSON text, has error) of the row sonalyx-cli batch makes for path.");
    m.def("load", &Load, py::arg("path"), py::arg("channel") = "left",
          "(float64 samples, stderr text) of the channel as a load reads it.");
    // Lets Python take the product names from the batch code instead of keeping a list of its own.
    m.def("product_names", [] {
        std::vector<std::string> names;
        for (const QString& n : cli::BatchProductNames())
            names.push_back(n.toStdString());
        return names;
    });
}
