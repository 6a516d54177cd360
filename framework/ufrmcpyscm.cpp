#include "ufrmcpyscm.h"
#include "common/captions.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/pickfilter.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

const QString SelectedField = QStringLiteral("selflag");
const QString QuantityField = QStringLiteral("selqty");

// The list's columns, left to right.
const QStringList ListColumns = {SelectedField,         QStringLiteral("tm"),   QStringLiteral("item"),
                                 QStringLiteral("pm"),  QStringLiteral("dwmc"), QStringLiteral("ysmc"),
                                 QStringLiteral("cmmc"), QStringLiteral("cksl"), QuantityField};

bool isZero(const db::Field &field)
{
    return field.isNull() || field.asDecimal().isZero();
}

} // namespace

void InstallPickRules(db::DataSet &rows)
{
    rows.beforePost.connect(nullptr, [](db::DataSet &data) {
        db::Field *selected = data.fieldByName(SelectedField);
        const bool chosen = !isZero(*data.fieldByName(QuantityField));
        if (selected->isNull() || selected->asBool() != chosen)
            selected->setAsBool(chosen);
    });
    rows.fieldByName(SelectedField)->onChange.connect(nullptr, [](db::Field &field) {
        db::Field *quantity = field.dataSet().fieldByName(QuantityField);
        if (!field.asBool())
            quantity->setAsDecimal(db::Decimal(0));
        else if (isZero(*quantity))
            quantity->setAsDecimal(db::Decimal(1));
    });
}

QStringList StockRowSearchFields()
{
    return {QStringLiteral("tm"), QStringLiteral("item"), QStringLiteral("pm"), QStringLiteral("cmmc"),
            QStringLiteral("ysmc")};
}

void TakeStockRow(db::DataSet &rows, bool always)
{
    if (!rows.isActive() || rows.isEmpty())
        return;
    if (rows.isEditing())
        rows.post();
    if (!always) {
        const int selected = rows.fieldByName(SelectedField)->index();
        for (int row = 0; row < rows.recordCount(); ++row) {
            if (rows.value(row, selected).toBool())
                return;
        }
    }
    if (rows.fieldByName(SelectedField)->asBool())
        return;
    rows.edit();
    rows.fieldByName(SelectedField)->setAsBool(true);
    rows.post();
}

Tfrmcpyscm::Tfrmcpyscm(QWidget *parent) : TfrmPicker(QStringLiteral("frmcpyscm"), parent)
{
    setWindowTitle(QStringLiteral("产品库存资料"));
    CpkcData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    CpkcData->setObjectName(QStringLiteral("CpkcData"));
    // Ticks and quantities stay in memory: nothing is ever written back.
    CpkcData->setLockMode(db::LockMode::Batch);
    CpkcDs = new db::DataSource(CpkcData, this);
    CpkcDs->setObjectName(QStringLiteral("CpkcDs"));
    buildContent();
    resize(720, 360);
}

Tfrmcpyscm::~Tfrmcpyscm() = default;

void Tfrmcpyscm::buildContent()
{
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("条码、尺码或颜色"));
    edtSearch->setClearButtonEnabled(true);

    DBGrid1 = new widgets::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(CpkcDs);
    DBGrid1->setReadOnly(false);
    // Named by their field names, under which the widths are remembered.
    for (const QString &name : ListColumns) {
        widgets::DBGridColumn *column = DBGrid1->addColumn(name, name);
        column->setVisible(true);
        column->setWidth(90);
        column->setReadOnly(name != SelectedField && name != QuantityField);
    }

    DBGrid1->installEventFilter(this);

    auto *search = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("查找"), this);
    searchLabel->setBuddy(edtSearch);
    search->addWidget(searchLabel);
    search->addWidget(edtSearch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    MakeUpperCaseSearch(edtSearch, {});
    Search = new PickFilter(edtSearch, CpkcData, DBGrid1, this);
    Search->setFields(StockRowSearchFields());
    Search->setCodeFields({QStringLiteral("tm")});
    Search->onAccept = [this] { TakeCurrentRow(true); };
}

void Tfrmcpyscm::TakeCurrentRow(bool always)
{
    TakeStockRow(*CpkcData, always);
    BtnOKClick();
}

void Tfrmcpyscm::showEvent(QShowEvent *event)
{
    TfrmPicker::showEvent(event);
    edtSearch->setFocus(); // ready for typing or a scan
}

bool Tfrmcpyscm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list confirms (a cell editor takes its own Enter).
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            forms::runGuarded([this] { TakeCurrentRow(false); });
            return true;
        }
    }
    return TfrmPicker::eventFilter(watched, event);
}

QString Tfrmcpyscm::StockSql(const QString &item, const QString &warehouse)
{
    QString sql = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                 "selflag,selqty from cpkc K where K.item=")
                  + db::QuotedStr(item);
    if (!warehouse.trimmed().isEmpty())
        sql += QStringLiteral(" and K.ckdh=") + db::QuotedStr(warehouse);
    return sql;
}

void Tfrmcpyscm::defineFields()
{
    // Names come from the lookup module; the unit through the product's unit code.
    TDMLookup *lookup = DMLookup;
    CpkcData->fetchFields();
    CpkcData->addLookupField(QStringLiteral("pm"), QStringLiteral("item"), lookup ? lookup->ADOCpda : nullptr,
                             QStringLiteral("item"), QStringLiteral("pm"));
    CpkcData->addLookupField(QStringLiteral("dwdh"), QStringLiteral("item"), lookup ? lookup->ADOCpda : nullptr,
                             QStringLiteral("item"), QStringLiteral("dwdh"));
    CpkcData->addLookupField(QStringLiteral("dwmc"), QStringLiteral("dwdh"), lookup ? lookup->ADODW : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    CpkcData->addLookupField(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    CpkcData->addLookupField(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    ApplyFieldCaptions(*CpkcData, QStringLiteral("cpkc"));
    InstallPickRules(*CpkcData);
    m_fieldsDefined = true;
}

QString Tfrmcpyscm::BarcodeSql(const QString &barcode, const QString &warehouse)
{
    QString sql = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                 "selflag,selqty from cpkc K where K.tm=")
                  + db::QuotedStr(barcode);
    if (!warehouse.trimmed().isEmpty())
        sql += QStringLiteral(" and K.ckdh=") + db::QuotedStr(warehouse);
    return sql + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
}

void Tfrmcpyscm::Setup(const QString &caption, const QString &item, const QString &warehouse)
{
    openRows(caption, StockSql(item, warehouse));
}

void Tfrmcpyscm::SetupBarcode(const QString &caption, const QString &barcode, const QString &warehouse)
{
    openRows(caption, BarcodeSql(barcode, warehouse));
}

void Tfrmcpyscm::openRows(const QString &caption, const QString &sql)
{
    setWindowTitle(caption);
    CpkcData->close();
    CpkcData->setSql(sql);
    if (!m_fieldsDefined) {
        defineFields();
        restoreGridLayout(DBGrid1);
    }
    CpkcData->open();
}

void Tfrmcpyscm::FormClose()
{
    TfrmPicker::FormClose();
    Search->release(); // every ticked row is handed back, found or not
    if (CpkcData->isActive()) {
        if (CpkcData->isEditing())
            CpkcData->post();
        CpkcData->setFilter(QStringLiteral("selflag=True"));
        CpkcData->setFiltered(true);
        CpkcData->first();
    }
    PickResult = CpkcData;
}

} // namespace vestra
