#pragma once
#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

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

// --- Rights rows ---------------------------------------------------------------
// A holder's rights are its yhqxb rows, one per window: group rows (flag '1')
// under a group number are the templates, user rows (flag '2') under an
// employee's code are what the menu and the windows read. A group may carry
// the same number as an employee, so every statement here names the flag it
// means. All of them run on the shared connection, inside the caller's
// transaction, and throw db::DatabaseError.

// The ten rights of a row after ponoff, in the table's order.
const QStringList &RightsBits();

// Whether the user holds any user rows.
bool HasUserRights(const QString &userNo);
// Gives the user a user row for every group row of the group (of the
// windows given; all without), with the same window and bits. Windows the
// user's number already holds a row for are left as they are.
void CopyGroupRights(const QString &groupNo, const QString &userNo, const QStringList &formNos = {});
// The operators (czyflag) of the group: their codes and names, by code.
QList<std::pair<QString, QString>> GroupOperators(const QString &groupNo);
// Makes the user rows of the windows the same as the group's rows for each
// of the users, adding the rows a user lacks. Other windows keep theirs.
void ApplyGroupRights(const QString &groupNo, const QStringList &formNos, const QStringList &userNos);
// Removes the user rows of the user (and no group's rows).
void DeleteUserRights(const QString &userNo);

// The windows that change costs or show the cost and closing history:
// costing, month-end closing, closing runs and their data, cost price
// maintenance and history. Rights rows that menu maintenance creates for
// them open them to nobody but the administrator.
bool IsCostWindow(const QString &formNo);

// Gives a new group one group row per window of forminfo, everything off.
void AddGroupRights(const QString &groupNo);
// Whether any row, of a group or a user, is held under the number.
bool HoldsRights(const QString &holder);
// Removes the group rows of the group (and no user's rows).
void DeleteGroupRights(const QString &groupNo);

} // namespace vestra
