/*
 * Turns each drawing call into one RecordedOp appended to m_ops, so the vector keeps the calls in
 * the order they came. A recorder fills only the fields that its kind uses, so a reader must look
 * at kind before trusting any other field. The queries scan m_ops from the front and return copies
 * in drawing order, except findText, which points into the vector itself.
 */
#include "support/RecordingSurface.h"

namespace test {

void RecordingSurface::DrawLine(const SurfaceLine& line)
{
    RecordedOp op;
    op.kind = RecordedOp::Kind::Line;
    op.logicalFrom = line.logicalFrom;
    op.logicalTo = line.logicalTo;
    op.deviceFrom = line.from;
    op.deviceTo = line.to;
    op.pen = line.pen;
    m_ops.push_back(op);
}

void RecordingSurface::DrawText(const SurfaceText& text)
{
    RecordedOp op;
    op.kind = RecordedOp::Kind::Text;
    op.logicalFrom = text.logical;
    op.deviceFrom = text.device;
    op.text = text.text.str();
    op.logicalFont = text.logicalFont;
    op.deviceFont = text.deviceFont;
    m_ops.push_back(op);
}

void RecordingSurface::MoveTo(const SurfaceMove& move)
{
    RecordedOp op;
    op.kind = RecordedOp::Kind::Move;
    op.logicalFrom = move.logical;
    op.deviceFrom = move.device;
    m_ops.push_back(op);
}

void RecordingSurface::FillRect(const SurfaceFill& fill)
{
    RecordedOp op;
    op.kind = RecordedOp::Kind::Fill;
    op.logicalRect = fill.logical;
    op.deviceRect = fill.device;
    op.color = fill.crColor;
    m_ops.push_back(op);
}

void RecordingSurface::DrawPixels(const SurfacePixels& pixels)
{
    RecordedOp op;
    op.kind = RecordedOp::Kind::Pixels;
    op.logicalRect = pixels.logical;
    op.deviceRect = pixels.device;
    op.width = pixels.width;
    op.height = pixels.height;
    // Copies the block, so the op does not depend on the caller's buffer after the call. The rows
    // are read back to back without padding: 3 by 2 gives 6 values. Both factors are widened
    // before the multiplication, so the product is not formed in int.
    op.pixels.assign(pixels.pixels, pixels.pixels + static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    m_ops.push_back(op);
}

std::vector<RecordedOp> RecordingSurface::ofKind(RecordedOp::Kind kind) const
{
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : m_ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

std::vector<RecordedOp> RecordingSurface::texts() const
{
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : m_ops)
        if (op.kind == RecordedOp::Kind::Text)
            out.push_back(op);
    return out;
}

std::vector<RecordedOp> RecordingSurface::lines() const
{
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : m_ops)
        if (op.kind == RecordedOp::Kind::Line)
            out.push_back(op);
    return out;
}

std::vector<RecordedOp> RecordingSurface::linesWithColor(COLORREF color) const
{
    std::vector<RecordedOp> out;
    for (const RecordedOp& op : m_ops)
        if (op.kind == RecordedOp::Kind::Line && op.pen.crColor == color)
            out.push_back(op);
    return out;
}

const RecordedOp* RecordingSurface::findText(const std::string& s) const
{
    // The whole string must match. The pointer refers to an element of m_ops, so recording another
    // op or calling clear() can invalidate it.
    for (const RecordedOp& op : m_ops)
        if (op.kind == RecordedOp::Kind::Text && op.text == s)
            return &op;
    return nullptr;
}

} // namespace test
