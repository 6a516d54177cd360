#include "ufrmkhda.h"

namespace vestra {

Tfrmkhda::Tfrmkhda(QWidget *parent)
    : TfrmPartner(
          {
              .formNo = QStringLiteral("frmkhda"),
              .caption = QStringLiteral("客户档案"),
              .codeField = QStringLiteral("khdh"),
              .kindFlag = QStringLiteral("1"),
              .useTable = QStringLiteral("xsdzb"),
              .useTableCaption = QStringLiteral("销售单"),
          },
          parent)
{
}

} // namespace vestra
