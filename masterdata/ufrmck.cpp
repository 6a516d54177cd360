/*
 * Configures the warehouse code table with four in-use checks, one each for receipts, sales,
 * transfers and stock rows. It also overrides NewCode so that new warehouse codes are left for the
 * user to type.
 */
#include "ufrmck.h"

namespace vestra {

namespace {

// Subject is shared by all four in-use messages, so each of them names the warehouse code the same
// way.
const QString Subject = QStringLiteral("仓库编号");

} // namespace

// The transfer check binds the same :code parameter to both ckdh1 and ckdh2, so a warehouse on
// either side of a transfer counts as in use.
Tfrmck::Tfrmck(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmck"),
              .caption = QStringLiteral("仓库"),
              .mastSql = QStringLiteral("select * from ck"),
              .searchSql = QStringLiteral("select dh,mc from ck"),
              .duplicateMessage = QStringLiteral("仓库编号己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select ckdh from rkdzb where ckdh=:code"), CodeInUseMessage(Subject, QStringLiteral("入库单"))},
                            {QStringLiteral("select ckdh from xsdzb where ckdh=:code"), CodeInUseMessage(Subject, QStringLiteral("销售单"))},
                            {QStringLiteral("select ckdh1,ckdh2 from dbdzb where ckdh1=:code or ckdh2=:code"),
                             CodeInUseMessage(Subject, QStringLiteral("调拨单"))},
                            {QStringLiteral("select ckdh from cpkc where ckdh=:code"), CodeInUseMessage(Subject, QStringLiteral("库存表"))}},
              .lockListWhileEditing = true,
          },
          parent)
{
}

// This override replaces whatever code the base form would propose with an empty string.
QString Tfrmck::NewCode()
{
    return {};
}

} // namespace vestra
