// A locale whose decimal point is a comma, as on a German desktop: de_DE.UTF-8, built
// with localedef (from the locale sources of Debian's `locales`) once per test run (the
// directory in SONALYX_COMMA_LOCALE_DIR), or into a temporary directory once per process
// run without it, so that no test depends on what the machine has installed.
#pragma once

#include <string>

namespace test {

class CommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    // The directory to give as LOCPATH, holding kName; empty when it could not be built
    // (why() says what localedef printed).
    static const std::string& Dir();
    static const std::string& why();
};

// LC_NUMERIC in the comma locale for the object's life, then back as it was.
class ScopedCommaNumeric {
public:
    ScopedCommaNumeric();
    ~ScopedCommaNumeric();
    ScopedCommaNumeric(const ScopedCommaNumeric&) = delete;
    ScopedCommaNumeric& operator=(const ScopedCommaNumeric&) = delete;

    // Whether the comma locale is in force.
    bool ok() const { return m_ok; }

private:
    std::string m_saved;
    bool m_ok = false;
};

} // namespace test
