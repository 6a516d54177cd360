#include "ufrmcpkccx.h"
#include "common/numberformats.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "framework/conditionpicks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vestra {

namespace {

// A name box whose code is remembered: clearing the box forgets the code.
void forgetCodeWhenCleared(QLineEdit *box, QString *code)
{
    box->setReadOnly(true);
    box->setClearButtonEnabled(true);
    QObject::connect(box, &QLineEdit::textChanged, box, [code](const QString &text) {
        if (text.isEmpty())
            code->clear();
    });
}

// The warehouse's column caption: a dictionary row of its own, written the
// first time the column is shown and kept (a renamed warehouse keeps it).
void ensureWarehouseCaption(const QString &code, const QString &name)
{
    const QString field = QStringLiteral("ck") + code.trimmed();
    const QVariantMap params = {{QStringLiteral("f"), field}, {QStringLiteral("mc"), name}};
    if (ExistsSql(QStringLiteral("select 1 from sjzdcb where tablename='PublicData' and fieldname=:f"), params))
        return;
    db::Connection &connection = SharedConnection();
    db::Transaction unit(connection);
    connection.exec(QStringLiteral("insert into sjzdcb (tablename,fieldname,dcompontcaption,fieldtype,fieldlength,flag) "
                                   "values ('PublicData',:f,:mc,'varchar',20,1)"),
                    params);
    unit.onCommit([] { InvalidateCaptionCache(); });
    unit.commit();
}

} // namespace

Tfrmcpkccx::Tfrmcpkccx(QWidget *parent) : Tfrmorderquery(QStringLiteral("frmcpkccx"), parent)
{
    setWindowTitle(QStringLiteral("产品库存查询"));
    auto *conditions = new QWidget(Panel2);
    auto *grid = new QGridLayout(conditions);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    edthh1 = AddPickBox(grid, 0, 0, QStringLiteral("货号从"), "edthh1", [this] {
        if (const auto code = PickProductCode())
            edthh1->setText(*code);
    });
    edthh2 = AddPickBox(grid, 0, 2, QStringLiteral("到"), "edthh2", [this] {
        if (const auto code = PickProductCode())
            edthh2->setText(*code);
    });
    cbedtck1 = AddPickBox(grid, 1, 0, QStringLiteral("仓库从"), "cbedtck1", [this] {
        if (const auto picked = PickWarehouse()) {
            cbedtck1->setText(picked->name);
            WarehouseCode1 = picked->code;
        }
    });
    cbedtck2 = AddPickBox(grid, 1, 2, QStringLiteral("到"), "cbedtck2", [this] {
        if (const auto picked = PickWarehouse()) {
            cbedtck2->setText(picked->name);
            WarehouseCode2 = picked->code;
        }
    });
    edtlb1 = AddPickBox(grid, 2, 0, QStringLiteral("类别从"), "edtlb1", [this] {
        if (const auto picked = PickCategoryCode()) {
            edtlb1->setText(picked->name);
            CategoryCode1 = picked->code;
        }
    });
    edtlb2 = AddPickBox(grid, 2, 2, QStringLiteral("到"), "edtlb2", [this] {
        if (const auto picked = PickCategoryCode()) {
            edtlb2->setText(picked->name);
            CategoryCode2 = picked->code;
        }
    });
    forgetCodeWhenCleared(cbedtck1, &WarehouseCode1);
    forgetCodeWhenCleared(cbedtck2, &WarehouseCode2);
    forgetCodeWhenCleared(edtlb1, &CategoryCode1);
    forgetCodeWhenCleared(edtlb2, &CategoryCode2);
    cxCheckBox1 = new QCheckBox(QStringLiteral("包含零库存"), conditions);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    grid->addWidget(cxCheckBox1, 0, 4);
    btnecceporttoexcel = new QPushButton(QStringLiteral("导出到EXCEL"), conditions);
    btnecceporttoexcel->setObjectName(QStringLiteral("btnecceporttoexcel"));
    grid->addWidget(btnecceporttoexcel, 1, 4);
    static_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(0, conditions);
    BtnView->hide();
    MemoMaster->hide();
    resize(900, 480);

    connect(btnecceporttoexcel, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ExportClick(); }); });
}

Tfrmcpkccx::~Tfrmcpkccx() = default;

void Tfrmcpkccx::BuildStatement()
{
    const QString code1 = cbedtck1->text().trimmed().isEmpty() ? QString() : WarehouseCode1.trimmed();
    const QString code2 = cbedtck2->text().trimmed().isEmpty() ? QString() : WarehouseCode2.trimmed();
    // WL picks the warehouses shown, WT the stock rows of the total.
    const QString WL = PairCondition(QStringLiteral("dh"), code1, code2);
    const QString WT = PairCondition(QStringLiteral("K.ckdh"), code1, code2);

    ConditionCaption = QStringLiteral("仓库1：%1　仓库2：%2  货号从：%3  到　%4 类别从 %5 到 %6")
                           .arg(CaptionText(cbedtck1->text()), CaptionText(cbedtck2->text()),
                                CaptionText(edthh1->text()), CaptionText(edthh2->text()),
                                CaptionText(edtlb1->text()), CaptionText(edtlb2->text()));

    // One pass over the stock rows grouped per product, size and colour (the
    // codes compared without case, as everywhere): a column per warehouse,
    // and a key is listed when one of its rows in the warehouse range (not 0
    // unless zero stock is asked for) passes the conditions. Grouped and
    // ordered on the stored codes, the rows come in the order of the stock
    // index, so the first screen shows before the last row is grouped.
    const QString total = QStringLiteral("sum(case when 1=1 ") + WT + QStringLiteral(" then coalesce(K.cksl,0) else 0 end)");
    QString head = QStringLiteral("select min(K.item) as item,min(P.pm) as pmgg,"
                                  "(select Y.mc from ys Y where Y.dh=K.ysdh) as cxysmc,"
                                  "(select mc from cm M where M.dh=K.cmdh) as cxcmmc,");
    const auto warehouses = OpenSql(QStringLiteral("select dh,mc from ck ")
                                    + (WL.isEmpty() ? QString() : QStringLiteral(" where 1=1 ") + WL)
                                    + QStringLiteral(" order by dh"));
    for (warehouses->first(); !warehouses->eof(); warehouses->next()) {
        const QString code = warehouses->field(0)->asString().trimmed();
        ensureWarehouseCaption(code, warehouses->field(1)->asString());
        // The column is named "ck" + code, quoted: a code may hold any
        // character ("A-1", "B.2", "C'3").
        head += QStringLiteral("sum(case when K.ckdh=") + db::QuotedStr(code)
                + QStringLiteral(" then coalesce(K.cksl,0) else 0 end) as ")
                + db::QuotedName(QStringLiteral("ck") + code) + QLatin1Char(',');
    }
    MemoMaster->setPlainText(head + total + QStringLiteral(" as ckslzj,min(P.cbj) as rkcbj,") + total
                             + QStringLiteral("*min(P.cbj) as cxqhje from cpkc K left outer join cpda P on K.item=P.item"));

    SqlTail = QStringLiteral(" where 1=1 ")
              + PairCondition(QStringLiteral("P.cplb"), edtlb1->text().trimmed().isEmpty() ? QString() : CategoryCode1,
                              edtlb2->text().trimmed().isEmpty() ? QString() : CategoryCode2, QStringLiteral("like"),
                              QStringLiteral("%"))
              + PairCondition(QStringLiteral("P.item"), edthh1->text(), edthh2->text())
              + QStringLiteral(" group by K.item,K.cmdh,K.ysdh having sum(case when 1=1 ")
              + PairCondition(QStringLiteral("K.ckdh"), code1, code2)
              + (cxCheckBox1->isChecked() ? QString() : QStringLiteral(" and K.cksl<>0 "))
              + QStringLiteral(" then 1 else 0 end)>0 order by K.item,K.cmdh,K.ysdh");
}

void Tfrmcpkccx::BtnSearchClick()
{
    BuildStatement();
    Tfrmorderquery::BtnSearchClick();
    // Every column a quantity in the one quantity format, with its total. A
    // warehouse without stock rows in the result sums plain zeros, which a
    // backend may hand back as whole numbers: its column is a quantity all
    // the same, with its total.
    for (widgets::DBGridColumn *column : DGmasterDBTableView1->columns()) {
        const db::Field *field = column->field();
        if (!field)
            continue;
        if (field->type() == db::FieldType::Integer) {
            column->setFooterSum(widgets::TotalFormat);
        } else if (field->type() != db::FieldType::Float && field->type() != db::FieldType::Decimal) {
            continue;
        }
        column->setDisplayFormat(QuantityFormat);
    }
}

void Tfrmcpkccx::ExportClick()
{
    ExportGridToExcel(DefaultExportFileName, QStringLiteral("产品库存分布") + QLatin1Char('\n') + ConditionCaption,
                      DGmasterDBTableView1);
}

} // namespace vestra
