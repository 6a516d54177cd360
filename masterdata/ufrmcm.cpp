/*
 * Configures the size code table. Its in-use checks cover the detail rows of receipts, sales and
 * transfers, and also stock rows.
 */
#include "ufrmcm.h"

namespace vestra {

namespace {

// Subject is shared by all four in-use messages.
const QString Subject = QStringLiteral("尺码编号");

} // namespace

// Unlike the other code tables, mastSql lists its columns explicitly (dh, mc, bz, flag,
// checkflag), while searchSql shows only code and name.
Tfrmcm::Tfrmcm(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmcm"),
              .caption = QStringLiteral("尺码"),
              .mastSql = QStringLiteral("select dh,mc,bz,flag,checkflag from cm"),
              .searchSql = QStringLiteral("select dh,mc from cm"),
              .duplicateMessage = QStringLiteral("尺码编号己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select cmdh from rkdcb where cmdh=:code"), CodeInUseMessage(Subject, QStringLiteral("入库单"))},
                            {QStringLiteral("select cmdh from xsdcb where cmdh=:code"), CodeInUseMessage(Subject, QStringLiteral("销售单"))},
                            {QStringLiteral("select cmdh from dbdcb where cmdh=:code"), CodeInUseMessage(Subject, QStringLiteral("调拨单"))},
                            {QStringLiteral("select cmdh from cpkc where cmdh=:code"), CodeInUseMessage(Subject, QStringLiteral("产品库存"))}},
              .lockListWhileEditing = true,
          },
          parent)
{
}

} // namespace vestra
