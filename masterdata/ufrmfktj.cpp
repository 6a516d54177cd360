#include "ufrmfktj.h"

namespace vestra {

namespace {

const QString Subject = QStringLiteral("付款方式");

} // namespace

// The places of these messages end in their own "！", so the message shows
// one after the document's name as well as at its end.
Tfrmfktj::Tfrmfktj(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmfktj"),
              .caption = QStringLiteral("付款条件"),
              .mastSql = QStringLiteral("select dh,mc,bz,flag,checkflag from fktj"),
              .searchSql = QStringLiteral("select dh,mc from fktj"),
              .duplicateMessage = QStringLiteral("付款方式己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select fktj from khcsda where fktj=:code"), CodeInUseMessage(Subject, QStringLiteral("客户厂商档案！"))},
                            {QStringLiteral("select fktj from rkdzb where fktj=:code"), CodeInUseMessage(Subject, QStringLiteral("入库单！"))},
                            {QStringLiteral("select fktj from xsdzb where fktj=:code"), CodeInUseMessage(Subject, QStringLiteral("销售单！"))}},
          },
          parent)
{
}

} // namespace vestra
