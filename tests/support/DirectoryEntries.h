// The names in a directory, for tests that check what a run left behind.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test {

// Every name in dir, hidden ones too, sorted.
inline std::vector<std::string> DirectoryEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace test
