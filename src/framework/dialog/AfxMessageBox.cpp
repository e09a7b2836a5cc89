/*
 * Forwards the text to the current platform and returns its answer.
 */
#include "dialog/AfxMessageBox.h"

#include "base/CPlatform.h"

int AfxMessageBox(const CString& text) { return AfxGetPlatform().MessageBox(text); }
