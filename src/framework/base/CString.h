// A UTF-8 text value, the string type of the program's drawing and dialog code.
#pragma once

#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}

    const char* GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& str() const { return m_text; }
    operator std::string_view() const { return m_text; }

    friend bool operator==(const CString& a, const CString& b) = default;

private:
    std::string m_text;
};
