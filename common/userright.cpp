/*
 * Reads and maintains the yhqxb rights rows. TUserRight loads one holder's ten bits for one
 * window. The free functions build insert, update and delete statements over group rows (flag '1')
 * and user rows (flag '2'). They share rightsColumns and windowCondition, so every statement lists
 * the columns in RightsBits order and restricts windows the same way. Holders go in as named
 * parameters, while window and user lists are quoted into the statement text.
 */
#include "userright.h"
#include "dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace vestra {

TUserRight::TUserRight(const QString &holder, const QString &formNo) : Holder(holder)
{
    const auto query = OpenSql(
        QStringLiteral("select psearch,pinsert, pedit, pdelete, pprint, papprove,  pcheck,  pother1, pother2,pother3 "
                       " from yhqxb  where groupno = :holder and formno = :form"),
        {{QStringLiteral("holder"), holder}, {QStringLiteral("form"), formNo}});
    // With no row, every bit keeps its default of false.
    if (query->isEmpty())
        return;
    query->first();
    // The pointers follow the select list's order, not the members' declaration order (pinsert
    // comes before pedit here), so field i lands in the matching member.
    bool *const rights[] = {&psearch, &pinsert, &pedit, &pdelete, &pprint,
                            &papprove, &pcheck, &pother1, &pother2, &pother3};
    for (int i = 0; i < 10; ++i) {
        const db::Field *bit = query->field(i);
        *rights[i] = !bit->isNull() && bit->asInteger() != 0;
    }
}

const QStringList &RightsBits()
{
    static const QStringList bits = {QStringLiteral("psearch"), QStringLiteral("pinsert"), QStringLiteral("pedit"),
                                     QStringLiteral("pdelete"), QStringLiteral("pprint"),  QStringLiteral("papprove"),
                                     QStringLiteral("pcheck"),  QStringLiteral("pother1"), QStringLiteral("pother2"),
                                     QStringLiteral("pother3")};
    return bits;
}

namespace {

// ponoff and the ten rights, each with the prefix.
QString rightsColumns(const QString &prefix = {})
{
    // With prefix "g." this yields "g.ponoff,g.psearch,…,g.pother3": eleven columns, matching the
    // eleven values of each statement that uses it.
    QStringList columns{prefix + QStringLiteral("ponoff")};
    for (const QString &bit : RightsBits())
        columns << prefix + bit;
    return columns.join(QLatin1Char(','));
}

} // namespace

bool IsCostWindow(const QString &formNo)
{
    static const QStringList windows = {
        QStringLiteral("frmcpcbhs"),    QStringLiteral("frmCPYJZ"),   QStringLiteral("frmkcyj"),
        QStringLiteral("frmckjz"),      QStringLiteral("frmCPCBJS"),  QStringLiteral("frmCPRKCBJWH"),
        QStringLiteral("frmJZZQCX"),    QStringLiteral("frmRptCPYKC"), QStringLiteral("frmRptCPCBJLSCX")};
    // The name is trimmed and compared ignoring case, so " FRMckjz " counts as a cost window.
    return windows.contains(formNo.trimmed(), Qt::CaseInsensitive);
}

bool HasUserRights(const QString &userNo)
{
    return ExistsSql(QStringLiteral("select groupno from yhqxb where flag='2' and groupno=:user"),
                     {{QStringLiteral("user"), userNo}});
}

namespace {

// "formno in ('a','b')" for the windows, or nothing without any.
QString windowCondition(const QString &column, const QStringList &formNos)
{
    // An empty list adds no restriction, so CopyGroupRights then covers every window the group has
    // a row for.
    if (formNos.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &formNo : formNos)
        quoted << db::QuotedStr(formNo);
    return QStringLiteral(" and %1 in (%2)").arg(column, quoted.join(QLatin1Char(',')));
}

} // namespace

void CopyGroupRights(const QString &groupNo, const QString &userNo, const QStringList &formNos)
{
    // One statement for all windows; a row the number already holds (a group
    // of the same number, or a row left from before) would break the key.
    SharedConnection().exec(QStringLiteral("insert into yhqxb (groupno,formno,%1,flag) select :user,g.formno,%2,'2' "
                                           "from yhqxb g where g.flag='1' and g.groupno=:group%3 and not exists "
                                           "(select u.formno from yhqxb u where u.groupno=:user and u.formno=g.formno)")
                                .arg(rightsColumns(), rightsColumns(QStringLiteral("g.")),
                                     windowCondition(QStringLiteral("g.formno"), formNos)),
                            {{QStringLiteral("user"), userNo}, {QStringLiteral("group"), groupNo}});
}

QList<std::pair<QString, QString>> GroupOperators(const QString &groupNo)
{
    QList<std::pair<QString, QString>> operators;
    const auto rows = OpenSql(QStringLiteral("select dh,mc from ygda where czyflag=1 and groupno=:group order by dh"),
                              {{QStringLiteral("group"), groupNo}});
    // Codes and names are trimmed before they are returned.
    for (rows->first(); !rows->eof(); rows->next())
        operators.append({rows->field(0)->asString().trimmed(), rows->field(1)->asString().trimmed()});
    return operators;
}

void ApplyGroupRights(const QString &groupNo, const QStringList &formNos, const QStringList &userNos)
{
    // Unlike CopyGroupRights, an empty window list here does nothing at all; it does not mean
    // every window.
    if (formNos.isEmpty() || userNos.isEmpty())
        return;
    QStringList assignments;
    // Each column becomes a correlated subquery that reads the group row of the same formno, e.g.
    // psearch=(select g.psearch … and g.formno=yhqxb.formno).
    for (const QString &column : QStringList{QStringLiteral("ponoff")} + RightsBits())
        assignments << QStringLiteral("%1=(select g.%1 from yhqxb g where g.flag='1' and g.groupno=:group "
                                      "and g.formno=yhqxb.formno)")
                           .arg(column);
    QStringList users;
    for (const QString &user : userNos)
        users << db::QuotedStr(user);
    // The exists clause skips user rows of windows the group has no row for; without it their
    // columns would be set to NULL by the subqueries.
    SharedConnection().exec(QStringLiteral("update yhqxb set %1 where flag='2' and groupno in (%2)%3 and exists "
                                           "(select g.formno from yhqxb g where g.flag='1' and g.groupno=:group "
                                           "and g.formno=yhqxb.formno)")
                                .arg(assignments.join(QLatin1Char(',')), users.join(QLatin1Char(',')),
                                     windowCondition(QStringLiteral("formno"), formNos)),
                            {{QStringLiteral("group"), groupNo}});
    // The update runs first on the rows users already hold. The copy then adds only rows for the
    // listed windows that a user still lacks, so rows just updated are not touched again.
    for (const QString &user : userNos)
        CopyGroupRights(groupNo, user, formNos);
}

void DeleteUserRights(const QString &userNo)
{
    // Rows are matched on the flag as well as the number, so a group that shares the user's number
    // keeps its rows.
    SharedConnection().exec(QStringLiteral("delete from yhqxb where flag='2' and groupno=:user"),
                            {{QStringLiteral("user"), userNo}});
}

void AddGroupRights(const QString &groupNo)
{
    QStringList off;
    // The loop runs size()+1 times, giving eleven zeros: one for ponoff and one per right.
    for (int i = 0; i <= RightsBits().size(); ++i)
        off << QStringLiteral("0");
    SharedConnection().exec(QStringLiteral("insert into yhqxb (groupno,formno,%1,flag) select :group,f.formno,%2,'1' "
                                           "from forminfo f")
                                .arg(rightsColumns(), off.join(QLatin1Char(','))),
                            {{QStringLiteral("group"), groupNo}});
}

bool HoldsRights(const QString &holder)
{
    return ExistsSql(QStringLiteral("select groupno from yhqxb where groupno=:holder"),
                     {{QStringLiteral("holder"), holder}});
}

void DeleteGroupRights(const QString &groupNo)
{
    SharedConnection().exec(QStringLiteral("delete from yhqxb where flag='1' and groupno=:group"),
                            {{QStringLiteral("group"), groupNo}});
}

} // namespace vestra
