/*
 * Sets up the colour code table. The constructor hands TfrmCodeTable its list and search queries,
 * the duplicate-code message, and four use checks; each check pairs a query on one table's ysdh
 * column with a message. MastDataAfterOpen then sets its own labels on the four fields before the
 * base class's handling runs.
 */
#include "ufrmys.h"
#include "platform/db/field.h"

namespace vestra {

namespace {

// The subject shared by all four use-check messages, so they name the code the same way.
const QString Subject = QStringLiteral("颜色编号");

} // namespace

Tfrmys::Tfrmys(QWidget *parent)
    : TfrmCodeTable(
          {
              .formNo = QStringLiteral("frmys"),
              .caption = QStringLiteral("颜色"),
              .mastSql = QStringLiteral("select * from ys"),
              .searchSql = QStringLiteral("select dh,mc,bz,flag from ys"),
              .duplicateMessage = QStringLiteral("颜色编号己存在，请选择其它编号！"),
              .useChecks = {{QStringLiteral("select ysdh from rkdcb where ysdh=:code"), CodeInUseMessage(Subject, QStringLiteral("入库单"))},
                            {QStringLiteral("select ysdh from xsdcb where ysdh=:code"), CodeInUseMessage(Subject, QStringLiteral("销售单"))},
                            {QStringLiteral("select ysdh from dbdcb where ysdh=:code"), CodeInUseMessage(Subject, QStringLiteral("调拨单"))},
                            {QStringLiteral("select ysdh from cpkc where ysdh=:code"), CodeInUseMessage(Subject, QStringLiteral("产品库存"))}},
              .lockListWhileEditing = true,
          },
          parent)
{
}

void Tfrmys::MastDataAfterOpen()
{
    // The colour window names its fields itself rather than from the dictionary.
    const std::pair<const char *, QString> labels[] = {
        {"dh", QStringLiteral("颜色代码")},
        {"mc", QStringLiteral("颜色名称")},
        {"bz", QStringLiteral("备注")},
        {"flag", QStringLiteral("使用标识")},
    };
    for (const auto &[name, label] : labels) {
        // A label whose field is not in the opened result set is skipped, not an error.
        if (db::Field *field = MastData->findField(QLatin1String(name)))
            field->setDisplayLabel(label);
    }
    TfrmCodeTable::MastDataAfterOpen();
}

} // namespace vestra
