/*
 * Runs several commands on one audio file in-process and joins their captured output into one JSON
 * row, and converts such rows to CSV and back. MakeBatchPlan turns the chosen products and options
 * into argument lists with placeholders. BatchUsageError tries a plan on a path meant not to
 * exist, and MakeBatchRow runs it for one real path; both fill the placeholders through ArgsFor.
 * For CSV, BatchRowCells flattens a row into named cells, BatchCellsAsCsv merges the rows under
 * one header, and BatchRowsOfCsv reads that text back into cells. The option cache is the state
 * that calls share, and a mutex guards it.
 */
#include "cli/BatchReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/PictureCommands.h"

namespace cli {

namespace {

// Ties a row key to the command behind it. The two can differ: the key average runs the command
// spectrum, so code that picks a product compares key, while the argument list and the option
// cache use command.
struct ProductCommand {
    const char* key;
    CommandFunction run;
    const char* command;
};

// The row's order; render is made whenever there is a pictures folder.
const ProductCommand kProducts[] = {
    {"info", RunInfo, "info"},          {"peaks", RunPeaks, "peaks"},
    {"measure", RunMeasure, "measure"}, {"average", RunSpectrum, "spectrum"},
    {"spectrogram", RunSpectrogramFromModule, "spectrogram"}, {"render", RunRenderFromModule, "render"},
};

// Options batch sets itself, or that make no sense per file.
bool IsBatchOwned(const QString& name)
{
    return name == "help" || name == "json" || name == "output" || name == "idle";
}

// Looks up a command's options once and keeps them under the command name. The returned reference
// stays valid after the lock is released, because std::map does not move its elements on later
// inserts and no entry is changed or erased.
const std::vector<CommandOption>& OptionsOf(const ProductCommand& p)
{
    static std::mutex lock;
    static std::map<std::string, std::vector<CommandOption>> cache;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = cache.find(p.command);
    if (it == cache.end())
        it = cache.emplace(p.command, CommandOptions(p.run, p.command)).first;
    return it->second;
}

// Lets Qt do the quoting and escaping: the text is written as a one-element array, then the outer
// brackets are cut off. For example a"b becomes ["a\"b"] and then "a\"b", quotes included, ready
// to append to a row.
std::string JsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string MtimeText(const struct stat& st)
{
    // gmtime_r fills a local struct rather than the shared buffer of gmtime, so rows can be made
    // on several threads.
    std::tm utc{};
    gmtime_r(&st.st_mtim.tv_sec, &utc);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // Nanoseconds are padded to nine digits, so 5 ns gives .000000005Z and not .5Z.
    std::snprintf(text + n, sizeof text - n, ".%09ldZ", static_cast<long>(st.st_mtim.tv_nsec));
    return text;
}

// Parses the token as the only element of an array. The size check matters: 1,2 would parse as two
// numbers and is refused, while -inf does not parse at all.
bool IsJsonNumber(const std::string& token)
{
    if (token.empty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + token + "]"));
    return doc.isArray() && doc.array().size() == 1 && doc.array().at(0).isDouble();
}

// spectrum's CSV as one array per column, its numbers as written; -inf and the like as strings.
std::string CsvAsColumns(const std::string& csv)
{
    // For example the lines f,db then 100,-3.5 then 200,-inf become
    // {"f":[100,200],"db":[-3.5,"-inf"]}. Cells are split at every comma with no handling of
    // quotes, so this suits plain tables only.
    const std::vector<std::string> lines = StderrLines(csv);
    if (lines.empty())
        return "{}";
    const auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                return cells;
            start = comma + 1;
        }
    };
    const std::vector<std::string> header = split(lines.front());
    std::vector<std::string> columns(header.size());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i]);
        // A short line adds nothing to the columns it lacks, which leaves those arrays shorter
        // than the others; cells beyond the header are dropped.
        for (std::size_t c = 0; c < columns.size() && c < cells.size(); ++c) {
            columns[c] += columns[c].empty() ? "" : ",";
            columns[c] += IsJsonNumber(cells[c]) ? cells[c] : JsonString(QString::fromStdString(cells[c]));
        }
    }
    std::string out = "{";
    for (std::size_t c = 0; c < header.size(); ++c)
        out += (c ? "," : "") + JsonString(QString::fromStdString(header[c])) + ":[" + columns[c] + "]";
    return out + "}";
}

// Drops the line ends after a command's JSON so that they don't end up inside the row, which is to
// stay on one line.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

// render is left out on purpose: it can't be asked for by name, and MakeBatchPlan adds it when a
// pictures folder is given.
const QStringList& BatchProductNames()
{
    static const QStringList names{"info", "peaks", "measure", "average", "spectrogram"};
    return names;
}

const std::vector<CommandOption>& BatchProductOptions()
{
    static const std::vector<CommandOption> options = [] {
        std::vector<CommandOption> all;
        for (const ProductCommand& p : kProducts)
            for (const CommandOption& o : OptionsOf(p))
                if (!IsBatchOwned(o.name) &&
                    std::none_of(all.begin(), all.end(), [&](const CommandOption& a) { return a.name == o.name; }))
                    all.push_back(o);
        return all;
    }();
    return options;
}

QString BatchPictureName(const QString& picturesDir, const QString& path, const QString& key)
{
    // For example ./a/b.wav with key render in folder p gives p/a__b.wav.render.png. No slash is
    // left in the name, so the picture lands directly in the folder and no subfolders are needed.
    QString name = path;
    while (name.startsWith("./"))
        name.remove(0, 2);
    while (name.startsWith('/'))
        name.remove(0, 1);
    name.replace('/', "__");
    return picturesDir + "/" + name + "." + key + ".png";
}

// Walks kProducts rather than the caller's list, so the plan follows the row's order and a product
// named twice is still planned once. Each option must hold at least its "--name", since front() is
// read unchecked.
std::optional<BatchPlan> MakeBatchPlan(const QStringList& products, const std::vector<QStringList>& options,
                                       const QString& picturesDir, std::string& error)
{
    for (const QString& name : products)
        if (!BatchProductNames().contains(name)) {
            error = "--do takes " + BatchProductNames().join(",").toStdString() + ", not '" + name.toStdString() + "'";
            return std::nullopt;
        }
    if (products.contains("spectrogram") && picturesDir.isEmpty()) {
        error = "spectrogram is a picture: give the folder for it with --pictures DIR";
        return std::nullopt;
    }
    BatchPlan plan;
    plan.picturesDir = picturesDir;
    // Marks the options that at least one planned product accepted, so that the rest can be
    // reported at the end.
    std::vector<bool> used(options.size(), false);
    for (const ProductCommand& p : kProducts) {
        const QString key = p.key;
        if (!(products.contains(key) || (key == "render" && !picturesDir.isEmpty())))
            continue;
        BatchPlan::Product product{key, p.run, {p.command}, key == "spectrogram" || key == "render"};
        const std::vector<CommandOption>& known = OptionsOf(p);
        bool span = false;
        for (const QStringList& option : options) {
            const QString name = option.front().mid(2);
            const auto it = std::find_if(known.begin(), known.end(), [&](const CommandOption& o) { return o.name == name; });
            // An option goes only to commands that know its name with the same number of values:
            // {"--from", "1"} has size 2 and matches an option declared with one value. Otherwise
            // this product is passed over without an error.
            if (it == known.end() || it->values != option.size() - 1)
                continue;
            product.args << option;
            // The index comes from the element's address, so the loop must keep iterating by
            // reference; with a copy the subtraction would be meaningless.
            used[static_cast<std::size_t>(&option - options.data())] = true;
            span = span || name == "whole" || name == "from" || name == "to";
        }
        // Without a whole, from or to option that the command accepted, the average is asked for
        // over the whole file.
        if (key == "average" && !span)
            product.args << "--whole";
        // average is left as CSV, which MakeBatchRow converts with CsvAsColumns; the other
        // non-picture products must print JSON because their output is pasted into the row.
        if (key != "average" && !product.picture)
            product.args << "--json";
        if (product.picture)
            product.args << "-o" << "PICTURE";
        // The file placeholder must stay last, because ArgsFor overwrites the last argument. The
        // "--" before it is the usual end-of-options mark, for paths that begin with a dash.
        product.args << "--" << "FILE";
        plan.products.push_back(product);
    }
    for (std::size_t i = 0; i < options.size(); ++i)
        if (!used[i]) {
            error = options[i].front().toStdString() + " applies to none of " + products.join(",").toStdString();
            return std::nullopt;
        }
    return plan;
}

namespace {

// Fills a copy of the product's arguments, so one plan serves many files. picture is set for
// picture products only and is otherwise left as the caller passed it.
QStringList ArgsFor(const BatchPlan& plan, const BatchPlan::Product& product, const QString& path, QString& picture)
{
    QStringList args = product.args;
    args.last() = path;
    if (product.picture) {
        picture = BatchPictureName(plan.picturesDir, path, product.key);
        args[args.indexOf("PICTURE")] = picture;
    }
    return args;
}

} // namespace

std::optional<std::string> BatchUsageError(const BatchPlan& plan)
{
    const QString probe = "/nonexistent/sonalyx-batch-probe.wav";
    for (const BatchPlan::Product& product : plan.products) {
        QString picture;
        const CapturedRun run = RunCaptured(product.run, ArgsFor(plan, product, probe, picture), true);
        // Only the usage exit code counts here. Other failures are expected, as the probe file
        // should not be there, and say nothing about the options.
        if (run.exitCode == kUsageError) {
            const std::vector<std::string> lines = StderrLines(run.err);
            return lines.empty() ? "batch: bad options for " + product.key.toStdString() : ReasonOf(lines.back(), {});
        }
    }
    return std::nullopt;
}

BatchRow MakeBatchRow(const QString& path, const BatchPlan& plan, bool oneCore)
{
    BatchRow row;
    std::string& json = row.json;
    json = "{\"path\":" + JsonString(path);
    struct stat st {};
    // When stat fails, size and mtime are left out but the products still run, so the reason for a
    // missing file comes from the first command that fails.
    if (::stat(FileNameBytes(path).constData(), &st) == 0) {
        json += ",\"size\":" + std::to_string(static_cast<long long>(st.st_size));
        json += ",\"mtime\":\"" + MtimeText(st) + "\"";
    }
    std::vector<std::string> warnings;
    std::string error;
    const KeepFilesOpen keep;  // a decoded file is decoded once for all the products
    for (const BatchPlan::Product& product : plan.products) {
        QString picture;
        const CapturedRun run = RunCaptured(product.run, ArgsFor(plan, product, path, picture), oneCore);
        std::vector<std::string> lines = StderrLines(run.err);
        if (run.exitCode != kOk) {
            error = lines.empty() ? product.key.toStdString() + " failed" : ReasonOf(lines.back(), path);
            lines.pop_back();
        }
        for (const std::string& line : lines) {
            const std::string warning = ReasonOf(line, path);
            // Several products load the same file and may give the same warning, so each distinct
            // text is kept once, in the order first met.
            if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end())
                warnings.push_back(warning);
        }
        // The break comes after the warnings are gathered, so those of the failing command are
        // kept. Its key is not written and later products don't run, but products already in the
        // row stay.
        if (!error.empty())
            break;
        json += ",\"" + product.key.toStdString() + "\":";
        if (product.picture)
            json += JsonString(picture);
        else if (product.key == "average")
            json += CsvAsColumns(run.out);
        else
            json += Trimmed(run.out);
    }
    if (!warnings.empty()) {
        json += ",\"warnings\":[";
        for (std::size_t i = 0; i < warnings.size(); ++i)
            json += (i ? "," : "") + JsonString(QString::fromStdString(warnings[i]));
        json += "]";
    }
    if (!error.empty()) {
        json += ",\"error\":" + JsonString(QString::fromStdString(error));
        row.error = true;
    }
    json += "}";
    return row;
}

namespace {

// A value as the row's JSON writes it.
std::string ScalarText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString().toStdString();
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// Builds column names from the path to each value: {"f":1} and {"f":2} in an array under peaks
// give peaks.1.f and peaks.2.f, while [1,2] under x gives one cell "1 2". An empty array gives one
// empty cell, and an empty object gives none.
void Flatten(const QJsonValue& v, const std::string& key, BatchCells& cells)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // QJsonObject sorts its keys; the row's own order is kept by the caller's keys.
        for (auto it = o.begin(); it != o.end(); ++it)
            Flatten(it.value(), key.empty() ? it.key().toStdString() : key + "." + it.key().toStdString(), cells);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        const bool scalars = std::none_of(a.begin(), a.end(), [](const QJsonValue& e) { return e.isObject() || e.isArray(); });
        if (scalars) {
            std::string cell;
            for (qsizetype i = 0; i < a.size(); ++i)
                cell += (i ? " " : "") + ScalarText(a.at(i));
            cells.emplace_back(key, cell);
        } else {
            for (qsizetype i = 0; i < a.size(); ++i)
                Flatten(a.at(i), key + "." + std::to_string(i + 1), cells);
        }
    } else {
        cells.emplace_back(key, ScalarText(v));
    }
}

// The keys of a compact JSON object in the order written (QJsonObject sorts them).
std::vector<std::string> TopLevelKeys(const std::string& json)
{
    std::vector<std::string> keys;
    int depth = 0;
    bool inString = false;
    std::string current;
    bool readingKey = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                // The escape is copied undecoded and its second character skipped, so an escaped
                // quote does not end the string. Qt decodes the whole key once it is complete.
                if (readingKey)
                    current += json.substr(i, 2);
                ++i;
            } else if (c == '"') {
                inString = false;
                if (readingKey) {
                    keys.push_back(QJsonDocument::fromJson(QByteArray::fromStdString("[\"" + current + "\"]")).array().at(0).toString().toStdString());
                    readingKey = false;
                }
            } else if (readingKey) {
                current += c;
            }
        } else if (c == '"') {
            inString = true;
            // At depth 1 a key follows '{' or ',', while a string value follows ':'. This holds
            // only without whitespace between tokens. The depth test comes first, so json[i - 1]
            // is not read at i = 0.
            readingKey = depth == 1 && (json[i - 1] == '{' || json[i - 1] == ',');
            current.clear();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return keys;
}

// Quotes a cell only when it holds a comma, quote or line break, and doubles inner quotes: a"b,c
// becomes "a""b,c". BatchRowsOfCsv undoes exactly this form.
std::string CsvCell(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

BatchCells BatchRowCells(const std::string& json)
{
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    BatchCells cells;
    // Top-level keys are taken from the text to keep the products in row order; keys nested below
    // them come in QJsonObject's sorted order.
    for (const std::string& key : TopLevelKeys(json))
        Flatten(o.value(QString::fromStdString(key)), key, cells);
    return cells;
}

std::string BatchCellsAsCsv(const std::vector<BatchCells>& rows)
{
    // These four columns are present even with no rows, and BatchRowsOfCsv relies on that when it
    // checks the header.
    std::vector<std::string> columns{"path", "size", "mtime", "error"};
    std::vector<std::map<std::string, std::string>> table;
    for (const BatchCells& cells : rows) {
        // A column new to this row goes right after the row's previous column.
        std::size_t after = 0;
        std::map<std::string, std::string> line;
        for (const auto& [key, value] : cells) {
            auto it = std::find(columns.begin(), columns.end(), key);
            // For example a first row with path, size, mtime and info.rate has after = 2 at mtime,
            // so info.rate is inserted at index 3, ahead of error. Inserting shifts later columns,
            // which is why lines are stored by name and written only once all columns are known.
            if (it == columns.end())
                it = columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(std::min(after + 1, columns.size())), key);
            after = static_cast<std::size_t>(it - columns.begin());
            line[key] = value;
        }
        table.push_back(std::move(line));
    }
    std::string csv;
    for (std::size_t c = 0; c < columns.size(); ++c)
        csv += (c ? "," : "") + CsvCell(columns[c]);
    csv += "\n";
    for (const auto& line : table) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto it = line.find(columns[c]);
            csv += (c ? "," : "") + (it == line.end() ? std::string() : CsvCell(it->second));
        }
        csv += "\n";
    }
    return csv;
}

std::string BatchRowsAsCsv(const std::vector<std::string>& rows)
{
    std::vector<BatchCells> cells;
    cells.reserve(rows.size());
    for (const std::string& json : rows)
        cells.push_back(BatchRowCells(json));
    return BatchCellsAsCsv(cells);
}

std::optional<std::vector<BatchCells>> BatchRowsOfCsv(const std::string& csv)
{
    // The lines of cells as CsvCell quotes them: a quoted cell may hold commas, quotes and newlines.
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> line;
    std::string cell;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            // A doubled quote stands for one quote and both characters are consumed; a single one
            // closes the cell. Commas and newlines in here are plain text.
            if (c != '"')
                cell += c;
            else if (i + 1 < csv.size() && csv[i + 1] == '"')
                cell += csv[++i];
            else
                quoted = false;
        } else if (c == '"' && cell.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',' || c == '\n') {
            line.push_back(std::move(cell));
            cell.clear();
            wasQuoted = false;
            if (c == '\n') {
                lines.push_back(std::move(line));
                line.clear();
            }
        } else if (wasQuoted) {
            return std::nullopt;  // text after a quoted cell's closing quote
        } else {
            cell += c;
        }
    }
    // The text must end in a newline, as BatchCellsAsCsv writes it, so that a report broken off in
    // mid-line is refused rather than read with a shortened cell.
    if (quoted || !cell.empty() || !line.empty())
        return std::nullopt;  // cut inside its last line
    if (lines.empty() || lines.front().size() < 4 || lines.front()[0] != "path")
        return std::nullopt;
    const std::vector<std::string>& header = lines.front();
    std::vector<BatchCells> rows;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        // One bad row rejects the whole text. That includes a blank line, which counts as a single
        // empty cell and so doesn't match the header's width.
        if (lines[r].size() != header.size() || lines[r][0].empty())
            return std::nullopt;
        BatchCells cells;
        for (std::size_t c = 0; c < header.size(); ++c)
            if (!lines[r][c].empty())
                cells.emplace_back(header[c], lines[r][c]);
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace cli
