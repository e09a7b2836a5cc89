#include "dialog/AfxMessageBox.h"

#include <cstdio>
#include <utility>

namespace {
AfxMessageBoxRunner& CurrentRunner()
{
    static AfxMessageBoxRunner runner;
    return runner;
}
} // namespace

int AfxMessageBox(const CString& text)
{
    AfxMessageBoxRunner& runner = CurrentRunner();
    if (runner)
        return runner(text);
    std::fprintf(stderr, "%s\n", text.GetString());
    return IDOK;
}

void AfxSetMessageBoxRunner(AfxMessageBoxRunner runner) { CurrentRunner() = std::move(runner); }
