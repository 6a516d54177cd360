#pragma once
#include <QString>

namespace vestra {

// What one rights holder may do in one window, read once from yhqxb.
// A missing row, or a NULL bit, grants nothing.
class TUserRight {
public:
    // Throws db::DatabaseError when the rights cannot be read.
    TUserRight(const QString &holder, const QString &formNo);

    QString Holder;
    bool psearch = false;
    bool pedit = false;
    bool pinsert = false;
    bool pdelete = false;
    bool pprint = false;
    bool papprove = false;
    bool pcheck = false;
    bool pother1 = false; // prices and amounts, cost price; print preview's price flag
    bool pother2 = false; // print preview's design flag
    bool pother3 = false;
};

} // namespace vestra
