/*
 * Configures the shared partner editor for suppliers: rows with khcsflag "2", the code shown as
 * csdh, and deletes blocked by references in rkdzb.
 */
#include "ufrmcsda.h"

namespace vestra {

Tfrmcsda::Tfrmcsda(QWidget *parent)
    : TfrmPartner(
          {
              .formNo = QStringLiteral("frmcsda"),
              .caption = QStringLiteral("厂商档案"),
              .codeField = QStringLiteral("csdh"),
              .kindFlag = QStringLiteral("2"),
              .useTable = QStringLiteral("rkdzb"),
              .useTableCaption = QStringLiteral("入库单"),
          },
          parent)
{
}

} // namespace vestra
