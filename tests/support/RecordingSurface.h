// A drawing surface that lists every operation a CDC hands it: moves, lines and texts,
// each with its logical and device coordinates, its pen or its font.
#pragma once

#include <string>
#include <vector>

#include "gdi/CDrawingSurface.h"

namespace test {

struct RecordedOp {
    enum class Kind { Move, Line, Text, Fill, Pixels };
    Kind kind = Kind::Move;
    POINT logicalFrom;  // Move, Text: the point; Line: the start
    POINT logicalTo;    // Line only
    POINT deviceFrom;
    POINT deviceTo;
    DevicePen pen;      // Line only
    std::string text;   // Text only
    LOGFONT logicalFont;  // Text only
    LOGFONT deviceFont;
    RECT logicalRect;   // Fill, Pixels
    RECT deviceRect;
    COLORREF color = 0;  // Fill only
    int width = 0;       // Pixels only: the block and its pixels, top row first
    int height = 0;
    std::vector<COLORREF> pixels;
};

class RecordingSurface : public CDrawingSurface {
public:
    void DrawLine(const SurfaceLine& line) override;
    void DrawText(const SurfaceText& text) override;
    void MoveTo(const SurfaceMove& move) override;
    void FillRect(const SurfaceFill& fill) override;
    void DrawPixels(const SurfacePixels& pixels) override;

    const std::vector<RecordedOp>& ops() const { return m_ops; }
    std::vector<RecordedOp> texts() const;
    std::vector<RecordedOp> lines() const;
    std::vector<RecordedOp> ofKind(RecordedOp::Kind kind) const;
    std::vector<RecordedOp> linesWithColor(COLORREF color) const;
    // The first text equal to s, or nullptr.
    const RecordedOp* findText(const std::string& s) const;
    void clear() { m_ops.clear(); }

private:
    std::vector<RecordedOp> m_ops;
};

} // namespace test
