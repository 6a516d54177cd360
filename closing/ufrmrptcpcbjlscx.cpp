/*
 * Product cost history query. The constructor hides the base form's report-kind and date boxes and
 * places its own date range, cost kind, product and category ranges and adjustment box in the
 * base's condition area. Statement builds the select over cpcbb from the product, category and
 * cost-kind boxes. BtnSearchClick writes the date range and adjustment choice into
 * ConditionCaption, then runs the statement through RunBaseSearch. ExportTitle puts that caption
 * under the report name.
 */
#include "ufrmrptcpcbjlscx.h"
#include "common/dbhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace vestra {

TfrmRptCPCBJLSCX::TfrmRptCPCBJLSCX(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmRptCPCBJLSCX"), QStringLiteral("货品成本价历史查询"),
                       {QStringLiteral("货品成本价历史查询")}, true, parent)
{
    // One layout only: no kind to choose.
    CBreporttype->hide();
    DateKS->hide(); // the dates are DateTimeKS / DateTimeJS here
    DateZZ->hide();
    // The label tied to CBreporttype is found through its buddy and hidden as well, so no caption
    // is left beside the empty place.
    for (QLabel *label : findChildren<QLabel *>())
        if (label->buddy() == CBreporttype)
            label->hide();
    // The new boxes share CBreporttype's parent, which is the area placeBox lays them out in.
    QWidget *area = CBreporttype->parentWidget();
    const auto dateEdit = [area](const char *name) {
        auto *edit = new QDateEdit(area);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    DateTimeKS = dateEdit("DateTimeKS");
    DateTimeJS = dateEdit("DateTimeJS");
    ChkKCTZ = new QCheckBox(QStringLiteral("包含调整单"), area);
    ChkKCTZ->setObjectName(QStringLiteral("ChkKCTZ"));
    ChkKCTZ->setChecked(true);
    edthh1 = textBox("edthh1");
    edthh2 = textBox("edthh2");
    edtlb1 = codeBox("edtlb1");
    edtlb2 = codeBox("edtlb2");
    CmbBoxCBLX = new QComboBox(area);
    CmbBoxCBLX->setObjectName(QStringLiteral("CmbBoxCBLX"));
    CmbBoxCBLX->addItems({QStringLiteral("全部"), QStringLiteral("期初成本"), QStringLiteral("入库成本"), QStringLiteral("调整成本")});
    // No kind is chosen at first. Index -1 and index 0 (全部) both add no condition in Statement.
    CmbBoxCBLX->setCurrentIndex(-1);
    placeBox(0, 1, QStringLiteral("上次结帐日期"), DateTimeKS);
    placeBox(0, 2, QStringLiteral("到"), DateTimeJS);
    placeBox(0, 3, QStringLiteral("成本类型"), CmbBoxCBLX);
    placeBox(1, 1, QStringLiteral("货号从"), edthh1);
    placeBox(1, 2, QStringLiteral("到"), edthh2);
    placeBox(2, 1, QStringLiteral("类别从"), edtlb1);
    placeBox(2, 2, QStringLiteral("到"), edtlb2);
    placeBox(1, 3, QString(), ChkKCTZ);
    // The product boxes pick from the product list, and the category boxes pick from the category
    // list.
    for (ReportBox *box : {edthh1, edthh2})
        onPick(box, [this, box] { pickProduct(box); });
    for (ReportBox *box : {edtlb1, edtlb2})
        onPick(box, [this, box] { pickCategory(box); });
}

void TfrmRptCPCBJLSCX::FormCreate()
{
    TReportQueryForm::FormCreate();
    const QDate today = ServerNow().date();
    // By default the range runs from the first day of the server's current month to today.
    DateTimeKS->setDate(QDate(today.year(), today.month(), 1));
    DateTimeJS->setDate(today);
}

QString TfrmRptCPCBJLSCX::Statement() const
{
    // 1=1 gives the appended conditions a where clause to join, even when none of them is set.
    QString where = QStringLiteral(" where 1=1 ");
    where += PairCondition(QStringLiteral("C.item"), edthh1, edthh2);
    where += PairCondition(QStringLiteral("P.cplb"), edtlb1, edtlb2, QStringLiteral("like"), QStringLiteral("%"));
    // The cost kind is matched inside bz. Choosing 入库成本, for example, adds bz like '%入库成本%'.
    if (CmbBoxCBLX->currentIndex() > 0)
        where += ConditionOf(QStringLiteral("C.bz"), QStringLiteral("like"),
                             QStringLiteral("%") + CmbBoxCBLX->currentText() + QStringLiteral("%"));
    // Left outer joins keep cost rows whose product, category or unit is missing, with those names
    // left null.
    return QStringLiteral("select C.item,P.pm,W.mc as dwmc,C.djrq,C.sl as cxsl,C.cbj,C.cbje as rkje,C.bz,L.mc as cplbmc "
                          "from cpcbb C left outer join cpda P on C.item=P.item left outer join cplb L on P.cplb=L.dh "
                          "left outer join dw W on P.dwdh=W.dh ")
           + where;
}

void TfrmRptCPCBJLSCX::BtnSearchClick()
{
    // The caption records the date range and, when checked, the adjustment note. ExportTitle reads
    // it later, so it reflects the last search and not the current boxes.
    ConditionCaption = QStringLiteral("数据产生的条件:\n上次结帐日期:") + DateTimeKS->date().toString(QStringLiteral("yyyy-MM-dd"))
                       + QStringLiteral(" 到 ") + DateTimeJS->date().toString(QStringLiteral("yyyy-MM-dd"))
                       + (ChkKCTZ->isChecked() ? QStringLiteral("  包含库存调整单") : QString());
    RunBaseSearch(Statement());
}

QString TfrmRptCPCBJLSCX::ExportTitle() const
{
    return QStringLiteral("货品成本价历史查询\n") + ConditionCaption;
}

} // namespace vestra
