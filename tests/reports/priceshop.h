#pragma once

namespace vestra::test {

// A small shop for the price right: two products with costs 13.57 and 24.68,
// a receipt, a costed sale, a transfer and an adjustment, stock in two
// warehouses, the costing's history, a month-end of January 2024 and a closing
// run; the clerk U01 (柜台小王). Every figure the price right guards has odd
// cents (see priceshop.cpp for the figures).
void addPriceShop();

// Gives every registered window a rights row for the administrator (all
// rights) and for the clerk U01 (all but the price right), as menu
// maintenance would.
void grantEveryWindow();

} // namespace vestra::test
