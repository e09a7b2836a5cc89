// One row of a batch report: the products of one file, each the --json of its command
// for the same file and options, as batch, the Python module and Dask make them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CapturedCommand.h"

namespace cli {

// What a row holds, and the options each command gets.
struct BatchPlan {
    struct Product {
        QString key;          // the row's key: info, peaks, measure, average, spectrogram, render
        CommandFunction run;  // the command that makes it
        QStringList args;     // its name, then "FILE" where the file goes, then its options
        bool picture = false; // its output is a picture file in the pictures folder
    };
    std::vector<Product> products;
    QString picturesDir;
};

// The products batch can make, in the order of a row.
const QStringList& BatchProductNames();

// The options of every product's command, each once (a name two commands spell with a
// different number of values goes to the first's kind only), without -o, --json, --help.
const std::vector<CommandOption>& BatchProductOptions();

// A plan for products (names of BatchProductNames) and options, each option as
// {"--name", values...}; nothing, with why in error, for a name that is no product, or
// a spectrogram without a pictures folder.
std::optional<BatchPlan> MakeBatchPlan(const QStringList& products, const std::vector<QStringList>& options,
                                       const QString& picturesDir, std::string& error);

// Checks the options as the commands would (each run on a file that cannot exist): the
// first usage error's line, or nothing.
std::optional<std::string> BatchUsageError(const BatchPlan& plan);

struct BatchRow {
    std::string json;  // one compact JSON object, no newline
    bool error = false;
};

// The row of path: "path", "size" and "mtime" (of stat), then each product in the
// plan's order; on the first product that fails, "error" with its command's reason.
// Warnings of the loads come in "warnings". oneCore: this thread alone does the work.
BatchRow MakeBatchRow(const QString& path, const BatchPlan& plan, bool oneCore);

// The picture file of a product for path: DIR/<path with '/' as "__">.<key>.png.
QString BatchPictureName(const QString& picturesDir, const QString& path, const QString& key);

// The rows (compact JSON objects) as CSV: nested keys joined by '.', arrays of objects
// numbered from 1, arrays of numbers in one cell separated by spaces.
std::string BatchRowsAsCsv(const std::vector<std::string>& rows);

// A row as the CSV holds it: (column, cell) in the row's order.
using BatchCells = std::vector<std::pair<std::string, std::string>>;
BatchCells BatchRowCells(const std::string& json);
// The rows' cells as BatchRowsAsCsv writes them; a column first met in a row goes right
// after that row's previous column.
std::string BatchCellsAsCsv(const std::vector<BatchCells>& rows);
// The rows of a CSV report, each its cells that are not empty in the header's order (an
// empty cell is no cell of its row); nothing when the text is no such report.
std::optional<std::vector<BatchCells>> BatchRowsOfCsv(const std::string& csv);

} // namespace cli
