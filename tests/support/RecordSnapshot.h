// Every member of a view's signal record, kept to show that a refused load changed nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "view/SonalyxView.h"

namespace test {

class RecordSnapshot {
public:
    explicit RecordSnapshot(const CSonalyxView& view);

    // The members that differ from another snapshot, by name; empty when none does.
    std::string DifferenceFrom(const RecordSnapshot& other) const;

private:
    // Each member's bytes, by name: doubles compare by their bits, so a NaN that stayed
    // a NaN is unchanged, and the work arrays need no value before the first paint.
    std::vector<std::pair<const char*, std::string>> m_members;
};

// What is wrong with the record after an accepted load of a file of fileBytes bytes;
// empty when it holds. Reads only the samples such a file can have filled.
std::string LoadedRecordFault(const CSonalyxView& view, std::size_t fileBytes);

// Where the header-only reading of a file (factsResult, header) tells other facts than a
// load of the same file did (loadResult, view); empty when it tells the same.
std::string HeaderFactsFault(const WaveLoadResult& factsResult, const WaveHeader& header,
                             const WaveLoadResult& loadResult, const CSonalyxView& view);

} // namespace test
