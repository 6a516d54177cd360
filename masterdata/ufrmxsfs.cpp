/*
 * Configures the sales-method code table: its list and search statements, the message for a code
 * already taken, and one usage check that refuses to delete a method any sales document (xsdzb)
 * still records.
 */
#include "ufrmxsfs.h"

namespace vestra {

Tfrmxsfs::Tfrmxsfs(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmxsfs"),
              .caption = QStringLiteral("销售方式"),
              .mastSql = QStringLiteral("select dh,mc,bz,flag,checkflag from xsfs"),
              .searchSql = QStringLiteral("select dh,mc from xsfs"),
              .duplicateMessage = QStringLiteral("销售方式己存在，请选择其它编号！"),
              // The place ends in its own "！", as does the message.
              .useChecks = {{QStringLiteral("select xsfs from xsdzb where xsfs=:code"),
                             CodeInUseMessage(QStringLiteral("销售方式"), QStringLiteral("销售单！"))}},
          },
          parent)
{
}

} // namespace vestra
