/*
 * Each GridLayout takes a serial from a process-wide atomic counter starting at 1; visible widths
 * are summed through the virtual accessors.
 */
#include "gridlayout.h"
#include <atomic>

namespace vestra::widgets {

namespace {
std::atomic<quint64> nextCreationSerial{1};
}

GridLayout::GridLayout() : m_creationSerial(nextCreationSerial++) {}

GridLayout::~GridLayout() = default;

int GridLayout::visibleWidthSum() const
{
    int sum = 0;
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnVisible(column))
            sum += columnWidth(column);
    }
    return sum;
}

} // namespace vestra::widgets
