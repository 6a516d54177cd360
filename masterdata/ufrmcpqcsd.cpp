#include "ufrmcpqcsd.h"
#include <QScopedValueRollback>
#include "productcodelock.h"
#include "common/numberformats.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "stockrows.h"

#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <functional>

namespace vestra {

namespace {

const QString StockSql = QStringLiteral(
    "select *,(select mc from ck where dh=ckdh) as ckmc,(select mc from ys where dh=ysdh) as ysmc,"
    "(select mc from cm where dh=cmdh) as cmmc from cpkc where item=:item");
const QString OpeningField = QStringLiteral("qckcsl");
const QString StockField = QStringLiteral("cksl");
// A name column: the code it stands for, where names are found, the picker.
struct NameColumn {
    QString name;
    QString code;
    QString what;        // 仓库, 颜色, 尺码
    QString refusal;     // a typed name that is not found
    QString pickerSql;
    QString pickerCaption;
    db::DataSet *(*names)(TDMLookup &);
};

const NameColumn NameColumns[] = {
    {QStringLiteral("ckmc"), QStringLiteral("ckdh"), QStringLiteral("仓库"), QStringLiteral("您输入的仓库不正确！"),
     QStringLiteral("select dh,mc from ck "), QStringLiteral("仓库资料"), [](TDMLookup &l) { return l.ADOCK; }},
    {QStringLiteral("ysmc"), QStringLiteral("ysdh"), QStringLiteral("颜色"), QStringLiteral("您输入的颜色不正确！"),
     QStringLiteral("select dh,mc from ys "), QStringLiteral("颜色资料"), [](TDMLookup &l) { return l.ADOYS; }},
    {QStringLiteral("cmmc"), QStringLiteral("cmdh"), QStringLiteral("尺码"), QStringLiteral("您输入的尺码不正确！"),
     QStringLiteral("select dh,mc from cm "), QStringLiteral("尺码资料"), [](TDMLookup &l) { return l.ADOCM; }},
};

const NameColumn *nameColumn(const QString &field)
{
    for (const NameColumn &column : NameColumns)
        if (column.name.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// The grid of the stock rows: Enter moves to the next cell, Insert (or Down
// on the last row) appends a row and Escape drops the edit; while a cell
// editor is open its keys are its own.
class StockGrid : public widgets::DBGrid {
public:
    using DBGrid::DBGrid;
    std::function<void()> onEnter, onAppend, onEscape;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (state() != EditingState && handled(*event))
            return;
        DBGrid::keyPressEvent(event);
    }

private:
    bool handled(const QKeyEvent &event)
    {
        const std::function<void()> *action = nullptr;
        const bool lastRow = currentIndex().row() + 1 >= model()->rowCount();
        if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && event.modifiers() == Qt::NoModifier)
            action = &onEnter;
        else if (event.key() == Qt::Key_Insert || (event.key() == Qt::Key_Down && lastRow))
            action = &onAppend;
        else if (event.key() == Qt::Key_Escape && dataSet() && dataSet()->isEditing())
            action = &onEscape;
        if (!action || !*action)
            return false;
        forms::runGuarded(*action);
        return true;
    }
};

bool isBlank(const db::Field &field)
{
    return field.asString().trimmed().isEmpty();
}

} // namespace

// --- Opening-stock rules ---------------------------------------------------------------

QString OpeningStockUsedMessage()
{
    return QStringLiteral("本产品相应的颜色尺码已被使用不能再更改期初数据！");
}

QString NegativeOpeningMessage(const db::Decimal &quantity)
{
    return QStringLiteral("期初数量%1是负数，确定要输入吗？").arg(quantity.toString());
}

bool OpeningStockUsed(const QString &item, const QString &cmdh, const QString &ysdh)
{
    QStringList tests;
    for (const char *lines : {"rkdcb", "dbdcb", "xsdcb", "pdzbcb", "pdtzcb"})
        tests << QStringLiteral("exists (select 1 from %1 where item=:item and cmdh=:cmdh and ysdh=:ysdh)")
                     .arg(QLatin1String(lines));
    // One existence test: each line table is searched by its product index and stops at the first line.
    QSqlQuery query = SharedConnection().exec(
        QStringLiteral("select 1 where ") + tests.join(QStringLiteral(" or ")),
        {{QStringLiteral("item"), item}, {QStringLiteral("cmdh"), cmdh}, {QStringLiteral("ysdh"), ysdh}});
    return query.next();
}

// --- The window ------------------------------------------------------------------------------

Tfrmcpqcsd::Tfrmcpqcsd(QWidget *parent) : TfrmBase(QStringLiteral("frmcpqcsd"), parent)
{
    setWindowTitle(QStringLiteral("货品期初设定"));
    ADOCPKC = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    ADOCPKC->setObjectName(QStringLiteral("ADOCPKC"));
    ADOCPKC->setSql(StockSql); // optimistic: every post writes its row
    ADOCPKC->onNewRecord.connect(this, [this](db::DataSet &) { newRecord(); });
    ADOCPKC->beforePost.connect(this, [this](db::DataSet &) { checkRow(); });
    ADOCPKC->afterPost.connect(this, [this](db::DataSet &) {
        if (auto unit = std::move(m_postUnit))
            unit->commit();
        reopenOnPostedRow();
    });
    // A write that failed ends its unit before the error is shown.
    ADOCPKC->onPostError.connect(this, [this](db::DataSet &, const db::DatabaseError &, db::PostErrorAction &) {
        m_postUnit.reset();
    });
    DSCPKC = new db::DataSource(ADOCPKC, this);
    DSCPKC->setObjectName(QStringLiteral("DSCPKC"));
    buildContent();
    resize(640, 400);
}

Tfrmcpqcsd::~Tfrmcpqcsd() = default;

void Tfrmcpqcsd::ShowOpeningStock(const QString &item, const QString &sizeGroup, const QString &colourGroup)
{
    auto *window = CreateForm<Tfrmcpqcsd>();
    try {
        window->SetupProduct(item, sizeGroup, colourGroup);
    } catch (...) {
        delete window;
        throw;
    }
    forms::ShowModalForm(window);
}

void Tfrmcpqcsd::buildContent()
{
    edtItem = new widgets::DBTextEdit(this);
    edtItem->setObjectName(QStringLiteral("edtItem"));
    edtItem->setDataSource(DSCPKC);
    edtItem->setDataField(QStringLiteral("item"));
    edtItem->setReadOnly(true);
    edtItem->setFocusPolicy(Qt::NoFocus);
    edtPm = new widgets::DBTextEdit(this);
    edtPm->setObjectName(QStringLiteral("edtPm"));
    edtPm->setDataSource(DSCPKC);
    edtPm->setDataField(QStringLiteral("pm"));
    edtPm->setFocusPolicy(Qt::NoFocus);
    lblItem = new QLabel(this);
    lblItem->setObjectName(QStringLiteral("lblItem"));
    lblItem->setBuddy(edtItem);
    lblPm = new QLabel(this);
    lblPm->setObjectName(QStringLiteral("lblPm"));
    lblPm->setBuddy(edtPm);

    auto *grid = new StockGrid(this);
    grid->onEnter = [this] { moveToNextCell(); };
    grid->onAppend = [this] { AppendRow(); };
    grid->onEscape = [this] { ADOCPKC->cancel(); };
    DBGrid1 = grid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DSCPKC);
    DBGrid1->setReadOnly(false);
    DBGrid1->setSortsByTitleClick(false);
    for (const NameColumn &spec : NameColumns)
        DBGrid1->addColumn(spec.name, spec.name)->setButtonEdit(true);
    DBGrid1->addColumn(OpeningField, OpeningField)->setFooterSum();
    widgets::DBGridColumn *stock = DBGrid1->addColumn(StockField, StockField);
    stock->setReadOnly(true);
    stock->setFooterSum();
    DBGrid1->addColumn(QStringLiteral("bz"), QStringLiteral("bz"));
    for (widgets::DBGridColumn *column : DBGrid1->columns())
        column->setVisible(true);
    DBGrid1->setFooterVisible(true);
    connect(DBGrid1, &widgets::DBGrid::buttonClicked, this, [this](widgets::DBGridColumn *column) { PickerButtonClick(column); });
    // Enter in a cell editor stores the value and moves on to the next cell.
    connect(DBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QMetaObject::invokeMethod(this, [this] { forms::runGuarded([this] { moveToNextCell(); }); },
                                              Qt::QueuedConnection);
            });

    BtnAddRow = new QPushButton(QIcon(QStringLiteral(":/icons/add.svg")), QStringLiteral("增行"), this);
    BtnAddRow->setObjectName(QStringLiteral("BtnAddRow"));
    BtnAddRow->setToolTip(QStringLiteral("新增一行期初库存（Insert）"));
    connect(BtnAddRow, &QPushButton::clicked, this, [this] {
        forms::runGuarded([this] {
            AppendRow();
            DBGrid1->setFocus();
        });
    });

    auto *header = new QHBoxLayout;
    header->addWidget(lblItem);
    header->addWidget(edtItem, 1);
    header->addSpacing(12);
    header->addWidget(lblPm);
    header->addWidget(edtPm, 2);
    header->addSpacing(12);
    header->addWidget(BtnAddRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(DBGrid1, 1);
}

void Tfrmcpqcsd::defineFields()
{
    TDMLookup *lookup = DMLookup;
    ADOCPKC->fetchFields();
    ADOCPKC->addLookupField(QStringLiteral("pm"), QStringLiteral("item"), lookup ? lookup->ADOCpda : nullptr,
                            QStringLiteral("item"), QStringLiteral("pm"));
    ApplyFieldCaptions(*ADOCPKC, QStringLiteral("cpkc"));
    ADOCPKC->fieldByName(OpeningField)->setDisplayFormat(QuantityFormat);
    ADOCPKC->fieldByName(StockField)->setDisplayFormat(QuantityFormat);
    for (const NameColumn &spec : NameColumns)
        ADOCPKC->fieldByName(spec.name)->onValidate.connect(this, [this](db::Field &field, const QVariant &value) {
            nameTyped(field, value);
        });
    ADOCPKC->fieldByName(OpeningField)->onValidate.connect(this, [this](db::Field &field, const QVariant &value) {
        openingChanging(field, value);
    });
    // The stock follows the opening quantity whenever a change is let through.
    ADOCPKC->fieldByName(OpeningField)->onChange.connect(nullptr, [](db::Field &field) {
        field.dataSet().fieldByName(StockField)->setValue(field.value());
    });
    m_fieldsDefined = true;
}

void Tfrmcpqcsd::FormCreate()
{
    if (TDMLookup *lookup = DMLookup) {
        // Names typed here must find warehouses, colours and sizes added since the login.
        for (db::DataSet *names : {lookup->ADOCK, lookup->ADOYS, lookup->ADOCM})
            names->isActive() ? names->refresh() : names->open();
        TDMLookup::EnsureOpen(lookup->ADOCpda);
    }
    defineFields();
    restoreGridLayout(DBGrid1);
    TfrmBase::FormCreate();
}

void Tfrmcpqcsd::SetupProduct(const QString &item, const QString &sizeGroup, const QString &colourGroup)
{
    m_item = item;
    m_sizeGroup = sizeGroup;
    m_colourGroup = colourGroup;
    ADOCPKC->close();
    ADOCPKC->setParam(QStringLiteral("item"), item);
    ADOCPKC->open();
    lblItem->setText(LabelCaption(lblItem));
    lblPm->setText(LabelCaption(lblPm));
    // The header names the product even before it has a stock row, and a
    // product created since the login.
    edtItem->setDataSource(nullptr);
    edtPm->setDataSource(nullptr);
    edtItem->setText(item);
    const auto name = OpenSql(QStringLiteral("select pm from cpda where item=:item"), {{QStringLiteral("item"), item}});
    edtPm->setText(name->isEmpty() ? QString() : name->field(0)->asString());
    edtPm->setReadOnly(true);
}

void Tfrmcpqcsd::newRecord()
{
    ADOCPKC->fieldByName(QStringLiteral("item"))->setAsString(m_item);
    for (const NameColumn &spec : NameColumns)
        ADOCPKC->fieldByName(spec.code)->setAsString(QString());
    ADOCPKC->fieldByName(QStringLiteral("aqsl"))->setAsInteger(0);
}

bool Tfrmcpqcsd::isUntouchedNewRow() const
{
    // The values a new row starts with do not count as typed.
    if (ADOCPKC->state() != db::DataSetState::Insert)
        return false;
    for (const char *name : {"ckdh", "cmdh", "ysdh", "bz"})
        if (!isBlank(*ADOCPKC->fieldByName(QLatin1String(name))))
            return false;
    return ADOCPKC->fieldByName(OpeningField)->isNull();
}

void Tfrmcpqcsd::checkRow()
{
    // Runs once the row is complete (below), before the database refuses a second row.
    const auto duplicate = [this] {
        const auto code = [this](const char *name) { return ADOCPKC->fieldByName(QLatin1String(name))->asString(); };
        if (ADOCPKC->state() == db::DataSetState::Edit) {
            bool keyChanged = false;
            for (const char *name : {"ckdh", "cmdh", "ysdh"}) {
                const db::Field *field = ADOCPKC->fieldByName(QLatin1String(name));
                keyChanged = keyChanged || field->asString() != field->oldValue().toString();
            }
            if (!keyChanged)
                return;
        }
        if (StockRowExists(code("ckdh"), m_item, code("cmdh"), code("ysdh"))) {
            ShowInfo(StockRowExistsMessage(code("ckmc"), m_item, code("ysmc"), code("cmmc"))
                     + QStringLiteral("\n请改正仓库、颜色或尺码，或按 Esc 放弃这一行。"));
            throw db::Abort(); // the row stays as typed; Escape drops it
        }
    };
    const struct {
        const char *field;
        const char *message;
    } required[] = {{"ckdh", "仓库不能为空！"}, {"cmdh", "尺码不能为空！"}, {"ysdh", "颜色不能为空！"}};
    for (const auto &check : required) {
        if (isBlank(*ADOCPKC->fieldByName(QLatin1String(check.field)))) {
            ShowInfo(QString::fromUtf8(check.message));
            throw db::Abort();
        }
    }
    duplicate();
    // The product may have been renamed or deleted on another workstation
    // since the window opened: a row under the old code would be stock of no
    // product. The check and the write form one unit that a rename of the
    // product waits for (and the other way round).
    db::Connection &connection = SharedConnection();
    m_postUnit.reset();
    if (!connection.inTransaction()) {
        m_postUnit = std::make_unique<db::Transaction>(connection);
        LockProductCodes(connection, {m_item});
    }
    if (!ExistsSql(QStringLiteral("select item from cpda where item=:item"), {{QStringLiteral("item"), m_item}})) {
        m_postUnit.reset(); // closed before anything is shown
        ShowInfo(QStringLiteral("货品%1已被其他用户改名或删除，期初库存没有保存。请关闭本窗口，在产品档案中重新打开。").arg(m_item));
        throw db::Abort();
    }
}

void Tfrmcpqcsd::reopenOnPostedRow()
{
    // The names come from the database again; the posted row stays current.
    const QString keys = QStringLiteral("ckdh;cmdh;ysdh");
    const QVariantList posted = {ADOCPKC->fieldByName(QStringLiteral("ckdh"))->value(),
                                 ADOCPKC->fieldByName(QStringLiteral("cmdh"))->value(),
                                 ADOCPKC->fieldByName(QStringLiteral("ysdh"))->value()};
    ADOCPKC->close();
    ADOCPKC->open();
    ADOCPKC->locate(keys, posted);
}

void Tfrmcpqcsd::nameTyped(db::Field &nameField, const QVariant &name)
{
    if (m_settingName)
        return;
    // An empty cell is no name: leaving it, or opening its picker, changes nothing.
    if (name.toString().trimmed().isEmpty())
        throw db::Abort();
    const NameColumn *spec = nameColumn(nameField.name());
    TDMLookup *lookup = DMLookup;
    const QString code = spec && lookup ? TDMLookup::CodeOfName(spec->names(*lookup), name.toString()) : QString();
    if (code.isEmpty()) {
        ShowInfo(spec ? spec->refusal : QString());
        throw db::Abort(); // the name and the code stay as they were
    }
    const QString question = barcodeQuestion(spec->name, code, name.toString());
    if (!question.isEmpty()) {
        if (forms::EditorCommit::active()) {
            // Typed into the grid: asked once the cell is stored; until Yes
            // the row keeps its size or colour.
            const db::Bookmark row = ADOCPKC->bookmark();
            const QString typed = name.toString();
            const QString field = spec->name;
            forms::afterEditorCommit(this, [this, row, field, code, typed, question] {
                if (forms::confirm(question) && backToRow(row))
                    setCodeAndName(field, code, typed);
            });
            throw db::Abort();
        }
        if (!forms::confirm(question))
            throw db::Abort();
    }
    ADOCPKC->fieldByName(spec->code)->setAsString(code);
}

QString Tfrmcpqcsd::barcodeQuestion(const QString &nameField, const QString &code, const QString &name) const
{
    // A barcode stands for the product in one size and colour: it follows
    // the row to the new one, so a scan then gives the new size or colour.
    const NameColumn *spec = nameColumn(nameField);
    if (!spec || spec->code == QLatin1String("ckdh") || ADOCPKC->state() != db::DataSetState::Edit)
        return {};
    const QString barcode = ADOCPKC->fieldByName(QStringLiteral("tm"))->asString().trimmed();
    if (barcode.isEmpty()
        || code.trimmed().compare(ADOCPKC->fieldByName(spec->code)->asString().trimmed(), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral("本行已有条码%1，代表%2“%3”。改为“%4”后，扫描这个条码得到的是新的%2。\n确定要修改吗？")
        .arg(barcode, spec->what, ADOCPKC->fieldByName(spec->name)->asString().trimmed(), name.trimmed());
}

bool Tfrmcpqcsd::backToRow(const db::Bookmark &row)
{
    if (!ADOCPKC->isActive())
        return false;
    if (ADOCPKC->bookmark() != row) {
        if (!row.isValid() || !ADOCPKC->bookmarkValid(row))
            return false;
        ADOCPKC->gotoBookmark(row);
    }
    if (!ADOCPKC->isEditing())
        ADOCPKC->edit();
    return true;
}

void Tfrmcpqcsd::setCodeAndName(const QString &nameField, const QString &code, const QString &name)
{
    const NameColumn *spec = nameColumn(nameField);
    if (!spec)
        return;
    if (!ADOCPKC->isEditing())
        ADOCPKC->edit();
    ADOCPKC->fieldByName(spec->code)->setAsString(code);
    // The name needs no look-up: the code is set already.
    const QScopedValueRollback settingName(m_settingName, true);
    ADOCPKC->fieldByName(spec->name)->setAsString(name);
}

void Tfrmcpqcsd::openingChanging(db::Field &field, const QVariant &value)
{
    // New rows take any opening quantity; an existing row only until a document uses it.
    if (value.isValid() == !field.isNull() && (!value.isValid() || db::Decimal::fromVariant(value) == field.asDecimal()))
        return; // no change
    if (ADOCPKC->state() == db::DataSetState::Edit) {
        const auto code = [this](const char *name) { return ADOCPKC->fieldByName(QLatin1String(name))->asString(); };
        if (OpeningStockUsed(code("item"), code("cmdh"), code("ysdh"))) {
            ShowInfo(OpeningStockUsedMessage());
            throw db::Abort(); // the previous quantity stays
        }
    }
    // A negative stock on hand is unusual enough to be asked about.
    if (m_negativeConfirmed || !value.isValid() || value.toString().trimmed().isEmpty()
        || db::Decimal::fromVariant(value) >= db::Decimal(0))
        return;
    const QString question = NegativeOpeningMessage(db::Decimal::fromVariant(value));
    if (forms::EditorCommit::active()) {
        // Typed into the grid: asked once the cell is stored (the grid still
        // holds its editor now); Yes puts the quantity in.
        const db::Bookmark row = ADOCPKC->bookmark();
        forms::afterEditorCommit(this, [this, row, value, question] {
            if (!forms::confirm(question) || !backToRow(row))
                return;
            const QScopedValueRollback confirmed(m_negativeConfirmed, true);
            ADOCPKC->fieldByName(OpeningField)->setValue(value);
        });
        throw db::Abort();
    }
    if (!forms::confirm(question))
        throw db::Abort();
}

void Tfrmcpqcsd::PickerButtonClick(widgets::DBGridColumn *column)
{
    const NameColumn *spec = column ? nameColumn(column->fieldName()) : nullptr;
    if (!spec || !ADOCPKC->isActive())
        return;
    auto *search = CreateForm<TfrmPublicSearch>();
    search->SetupSearch(spec->pickerCaption, spec->pickerSql);
    forms::ShowModalForm(search);
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return;
    const QString code = PickResult->field(0)->asString();
    const QString name = PickResult->field(1)->asString();
    if (const QString question = barcodeQuestion(spec->name, code, name); !question.isEmpty() && !forms::confirm(question))
        return;
    setCodeAndName(spec->name, code, name);
}

void Tfrmcpqcsd::AppendRow()
{
    if (!ADOCPKC->isActive())
        return;
    if (isUntouchedNewRow())
        return; // an untouched new row is there already
    if (ADOCPKC->isEditing())
        ADOCPKC->post();
    ADOCPKC->append();
    const widgets::DBGridColumn *first = DBGrid1->column(0);
    DBGrid1->setCurrentIndex(DBGrid1->model()->index(ADOCPKC->currentRow(), first ? first->index() : 0));
}

void Tfrmcpqcsd::moveToNextCell()
{
    const QModelIndex at = DBGrid1->currentIndex();
    if (!at.isValid())
        return;
    // The next visible column that can be typed into, then the next row.
    const QList<widgets::DBGridColumn *> columns = DBGrid1->columns();
    const auto editable = [](const widgets::DBGridColumn *c) { return c->isVisible() && !c->isReadOnly(); };
    for (int column = at.column() + 1; column < columns.size(); ++column) {
        if (editable(columns.at(column))) {
            DBGrid1->setCurrentIndex(DBGrid1->model()->index(at.row(), column));
            return;
        }
    }
    if (at.row() + 1 >= DBGrid1->model()->rowCount()) {
        AppendRow();
        return;
    }
    int first = 0;
    while (first < columns.size() && !editable(columns.at(first)))
        ++first;
    DBGrid1->setCurrentIndex(DBGrid1->model()->index(at.row() + 1, first));
}

void Tfrmcpqcsd::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (!ADOCPKC->isActive() || !ADOCPKC->isEditing())
        return;
    // A row still being edited is posted; an untouched new one is dropped.
    if (isUntouchedNewRow())
        ADOCPKC->cancel();
    else
        ADOCPKC->post();
}

} // namespace vestra
