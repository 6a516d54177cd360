/*
 * Configures the department code table: the shared code-table form is given the bm queries, a
 * duplicate-code message and one in-use check against employee records.
 */
#include "ufrmbm.h"

namespace vestra {

// The use check looks up employee rows whose bmdh equals the code, bound as :code, and pairs that
// query with the message shown when one is found.
Tfrmbm::Tfrmbm(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmbm"),
              .caption = QStringLiteral("部门"),
              .mastSql = QStringLiteral("select * from bm"),
              .searchSql = QStringLiteral("select dh,mc,bz,flag from bm"),
              .duplicateMessage = QStringLiteral("部门编号己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select bmdh from ygda where bmdh=:code"),
                             CodeInUseMessage(QStringLiteral("部门编号"), QStringLiteral("员工档案"))}},
              .lockListWhileEditing = true,
          },
          parent)
{
}

} // namespace vestra
