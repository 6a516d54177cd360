#pragma once
#include <QList>
#include <QString>

namespace vestra {

// Positions of the menu (forminfo.menu_order): for each level from the top,
// the entry's place among its siblings counted from 1, written with at least
// two digits and joined by "-": "03-04" is the fourth entry under the third
// heading. A hundredth sibling is written with three digits ("05-100"); the
// menu places entries by their number of parts, so it still finds its level.

// The position of the entry at these places (0-based, from the top).
QString MenuPositionCode(const QList<int> &places);
// The number of levels of a position: 1 for a heading ("05"), 2 for an
// entry under it, and so on; 0 for an empty text or one that is not a
// position (parts of other than two or three digits).
int MenuPositionDepth(const QString &menuOrder);

} // namespace vestra
