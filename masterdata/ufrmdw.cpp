/*
 * Configures the code-table editor for dw: it lists every unit, rejects a duplicate code, and
 * refuses to delete a code that a cpda row names in dwdh.
 */
#include "ufrmdw.h"

namespace vestra {

Tfrmdw::Tfrmdw(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmdw"),
              .caption = QStringLiteral("单位"),
              .mastSql = QStringLiteral("select dh,mc,bz,flag,checkflag from dw"),
              .searchSql = QStringLiteral("select dh,mc from dw"),
              .duplicateMessage = QStringLiteral("单位编号己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select dwdh from cpda where dwdh=:code"),
                             CodeInUseMessage(QStringLiteral("单位编号"), QStringLiteral("产品档案"))}},
          },
          parent)
{
}

} // namespace vestra
