/*
 * Finds or builds a directory holding a locale with a comma decimal point, and switches LC_NUMERIC
 * to it for a scope. A usable directory from the environment wins; otherwise localedef runs on
 * first need, and its result, good or bad, is kept for the rest of the process. The scope object
 * points LOCPATH there only while setlocale runs.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/wait.h>

#include "support/WaveBuilder.h"

namespace test {

namespace {

struct Built {
    TempDir dir;
    std::string why;
    bool ok = false;

    Built()
    {
        const std::string command = std::string("localedef -i de_DE -f UTF-8 '") + dir.file(CommaLocale::kName) +
                                    "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) {
            why = "localedef could not be started";
            return;
        }
        // The output is read to its end before pclose closes the pipe; a localedef still writing
        // would otherwise be killed by SIGPIPE.
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            why += buf;
        const int status = pclose(p);
        // 1 is "built, with warnings"; the locale's files tell.
        ok = (status == 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) &&
             std::filesystem::exists(dir.file(CommaLocale::kName) + "/LC_NUMERIC");
        if (!ok)
            why = command + " failed (install Debian's locales): " + why;
    }
};

const Built& TheBuilt()
{
    static const Built built;
    return built;
}

// The locale the test run built once (CTest's fixture), when it is there.
const std::string& Prebuilt()
{
    // Unset, empty or lacking the LC_NUMERIC file all give an empty string, which sends Dir() to
    // the build.
    static const std::string dir = [] {
        const char* given = std::getenv("SONALYX_COMMA_LOCALE_DIR");
        const std::string d = given != nullptr ? given : "";
        return !d.empty() && std::filesystem::exists(d + "/" + CommaLocale::kName + "/LC_NUMERIC") ? d : std::string();
    }();
    return dir;
}

} // namespace

const std::string& CommaLocale::Dir()
{
    static const std::string none;
    if (!Prebuilt().empty())
        return Prebuilt();
    return TheBuilt().ok ? TheBuilt().dir.path() : none;
}

const std::string& CommaLocale::why()
{
    static const std::string none;
    // After a build that succeeded with warnings this still holds their text, so success is told
    // by Dir(), not by an empty why().
    return Prebuilt().empty() ? TheBuilt().why : none;
}

// The name is copied because a later setlocale call may overwrite the string returned here.
ScopedCommaNumeric::ScopedCommaNumeric() : m_saved(std::setlocale(LC_NUMERIC, nullptr))
{
    if (CommaLocale::Dir().empty())
        return;
    // LOCPATH replaces the system's locale paths while it is set; the locale's data
    // stays loaded once it has been taken.
    const char* previous = std::getenv("LOCPATH");
    // A copy again, since setenv may invalidate the pointer getenv gave.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("LOCPATH", CommaLocale::Dir().c_str(), 1);
    m_ok = std::setlocale(LC_NUMERIC, CommaLocale::kName) != nullptr &&
           std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    if (saved)
        setenv("LOCPATH", saved->c_str(), 1);
    else
        unsetenv("LOCPATH");
}

ScopedCommaNumeric::~ScopedCommaNumeric() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }

} // namespace test
