#include "ufrmtmmanager.h"
#include "platform/db/keylock.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/udmpublic.h"
#include "framework/pickfilter.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "stockrows.h"
#include "ucptmform.h"
#include "ufrmcpdasel.h"
#include "ufrmlbsel.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>

namespace vestra {

namespace {

const QString BarcodeField = QStringLiteral("tm");
// Ordered by the barcode too, so that every backend reads the rows in the
// order of the index on product, size, colour and barcode instead of sorting.
const QString FirstListSql = QStringLiteral("select Distinct item,cmdh,ysdh,tm from cpkc order by item,cmdh,ysdh,tm");

// The grid's columns, left to right; code columns stay out of sight.
const QStringList ListColumns = {QStringLiteral("item"), QStringLiteral("pm"),     QStringLiteral("ysmc"),
                                 QStringLiteral("cmmc"), BarcodeField,             QStringLiteral("cplbmc"),
                                 QStringLiteral("csmc")};

bool isBlank(const QVariant &barcode)
{
    return barcode.isNull() || barcode.toString().isEmpty();
}

bool sameBarcode(const QVariant &a, const QVariant &b)
{
    // NULL and an empty text both mean "no barcode".
    if (isBlank(a) || isBlank(b))
        return isBlank(a) && isBlank(b);
    // Texts compare without case on every backend.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// A plain upper-case box with a "…" picker button at its right end.
QLineEdit *pickerBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    QAction *button = box->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("button"));
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择"));
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(box->palette().color(QPalette::Text));
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(3.5 + i * 4.5, 11.0), 1.3, 1.3);
    painter.end();
    button->setIcon(QIcon(picture));
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        if (text == text.toUpper())
            return;
        const int cursor = box->cursorPosition();
        box->setText(text.toUpper());
        box->setCursorPosition(cursor);
    });
    return box;
}

// Hears the list's rows arrive: opened, sorted or read further.
class RowsWatcher : public db::DataSetObserver {
public:
    explicit RowsWatcher(std::function<void(bool fromFirstRow)> seen) : m_seen(std::move(seen)) {}
    void dataSetReset() override { m_seen(true); }
    void rowsFetched(int, int) override { m_seen(false); }

private:
    std::function<void(bool)> m_seen;
};

// The product codes asked for in one statement.
constexpr int ProductsPerStatement = 500;

QAction *buttonOf(QLineEdit *box)
{
    return box->findChild<QAction *>(QStringLiteral("button"));
}

} // namespace

// --- Barcode rules -----------------------------------------------------------------

void WriteBarcodeChanges(db::Connection &connection, const QList<BarcodeChange> &changes)
{
    db::Transaction transaction(connection);
    // The barcodes were found free when typed; another workstation may have
    // given one of them to another product since. Two saves of one barcode
    // take turns here, and the second sees the first's rows below.
    QStringList given;
    for (const BarcodeChange &change : changes)
        if (!isBlank(change.newBarcode))
            given += change.newBarcode.toString();
    if (!given.isEmpty())
        db::lockKeys(connection, QStringLiteral("barcode"), given);
    for (const BarcodeChange &change : changes) {
        const QVariantMap values{
            {QStringLiteral("new"), isBlank(change.newBarcode) ? QVariant() : QVariant(change.newBarcode.toString())},
            {QStringLiteral("old"), change.oldBarcode.toString()},
            {QStringLiteral("item"), change.item},
            {QStringLiteral("cmdh"), change.cmdh},
            {QStringLiteral("ysdh"), change.ysdh}};
        const QString statement =
            QStringLiteral("update cpkc set tm=:new where item=:item and cmdh=:cmdh and ysdh=:ysdh")
            + (change.oldBarcode.isNull() ? QStringLiteral(" and tm is null") : QStringLiteral(" and tm=:old"));
        // Every warehouse's row changes; none at all means someone else got there first.
        if (connection.execAffected(statement, values) == 0)
            throw db::ConflictError(
                QStringLiteral("货品%1（尺码%2，颜色%3）的条码已被其他工作站修改或删除，请重新查询后再输入。")
                    .arg(change.item, change.cmdh, change.ysdh),
                statement);
    }
    for (const BarcodeChange &change : changes) {
        if (isBlank(change.newBarcode))
            continue;
        const QString barcode = change.newBarcode.toString();
        const QString holder = BarcodeHolder(connection, barcode, change.item, change.cmdh, change.ysdh);
        if (!holder.isEmpty())
            throw db::DatabaseError(BarcodeTakenMessage(barcode, holder));
    }
    transaction.commit();
}

// --- The window ----------------------------------------------------------------------

TfrmTMManager::TfrmTMManager(QWidget *parent) : TfrmBase(QStringLiteral("frmTMManager"), parent)
{
    setWindowTitle(QStringLiteral("条码维护窗口"));
    TMData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    TMData->setObjectName(QStringLiteral("TMData"));
    // Changes stay in the window until 存盘 writes them to every warehouse.
    TMData->setLockMode(db::LockMode::Batch);
    // A million rows show at once; the rest is read as the grid scrolls.
    TMData->setReadOnDemand(true);
    TMData->setSql(FirstListSql);
    TMData->afterPost.connect(this, [this](db::DataSet &) { rememberChange(); });
    // A client-side table of the products the rows name, filled as rows are
    // read; watched before the grid, so the names are there when it paints.
    m_products = new db::DataSet(nullptr, this);
    m_products->setObjectName(QStringLiteral("Products"));
    for (const char *name : {"item", "pm", "cplb", "gysdh"})
        m_products->addField(QLatin1String(name), db::FieldType::String);
    m_products->createDataSet();
    m_rowsWatcher = std::make_unique<RowsWatcher>([this](bool fromFirstRow) { readProductsOfRows(fromFirstRow); });
    TMData->addObserver(m_rowsWatcher.get());
    TMDs = new db::DataSource(TMData, this);
    TMDs->setObjectName(QStringLiteral("TMDs"));
    buildContent();
    resize(820, 520);
}

TfrmTMManager::~TfrmTMManager()
{
    TMData->removeObserver(m_rowsWatcher.get());
}

void TfrmTMManager::buildContent()
{
    edtItem = pickerBox(this, QStringLiteral("edtItem"));
    edtCplb = pickerBox(this, QStringLiteral("edtCplb"));
    edtItem->installEventFilter(this);
    edtCplb->installEventFilter(this);

    const auto button = [this](const QString &name, const QString &caption, void (TfrmTMManager::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); });
        return b;
    };
    BtnAddStock = button(QStringLiteral("BtnAddStock"), QStringLiteral("增加商品条码"), &TfrmTMManager::BtnAddStockClick);
    BtnQuery = button(QStringLiteral("BtnQuery"), QStringLiteral("查询"), &TfrmTMManager::BtnQueryClick);
    BtnCancel = button(QStringLiteral("BtnCancel"), QStringLiteral("取消[&C]"), &TfrmTMManager::BtnCancelClick);
    BtnSave = button(QStringLiteral("BtnSave"), QStringLiteral("存盘[&S]"), &TfrmTMManager::BtnSaveClick);

    DBGrid1 = new widgets::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(TMDs);
    DBGrid1->setReadOnly(false);
    buildColumns();

    auto *itemLabel = new QLabel(QStringLiteral("商品型号"), this);
    itemLabel->setBuddy(edtItem);
    auto *cplbLabel = new QLabel(QStringLiteral("商品类型"), this);
    cplbLabel->setBuddy(edtCplb);
    auto *top = new QHBoxLayout;
    top->addWidget(itemLabel);
    top->addWidget(edtItem, 1);
    top->addSpacing(8);
    top->addWidget(cplbLabel);
    top->addWidget(edtCplb, 1);
    top->addSpacing(8);
    top->addWidget(BtnAddStock);
    top->addWidget(BtnQuery);
    top->addWidget(BtnCancel);
    top->addWidget(BtnSave);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);

    connect(buttonOf(edtItem), &QAction::triggered, this, [this] { forms::runGuarded([this] { ItemButtonClick(); }); });
    connect(buttonOf(edtCplb), &QAction::triggered, this, [this] { forms::runGuarded([this] { CplbButtonClick(); }); });
    connect(edtItem, &QLineEdit::textEdited, this, [this] { forms::runGuarded([this] { LocateText(edtItem->text()); }); });
}

void TfrmTMManager::buildColumns()
{
    // Named by their field names, under which the widths are remembered.
    for (const QString &name : ListColumns) {
        widgets::DBGridColumn *column = DBGrid1->addColumn(name, name);
        column->setVisible(true);
        column->setWidth(90);
        column->setReadOnly(name != BarcodeField);
    }
    DBGrid1->columnByField(QStringLiteral("pm"))->setWidth(160);
    DBGrid1->columnByField(QStringLiteral("csmc"))->setWidth(150);
    // A 13-digit EAN barcode is shown whole.
    const int barcodeWidth = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("8888888888888")) + 24;
    DBGrid1->columnByField(BarcodeField)->setWidth(qMax(130, barcodeWidth));
}

void TfrmTMManager::defineFields()
{
    // Names come from the lookup module, products' from the products read by
    // code; category and supplier through the product.
    TDMLookup *lookup = DMLookup;
    // The fields from a statement without rows: the list itself is read once, by open.
    TMData->setSql(QStringLiteral("select Distinct item,cmdh,ysdh,tm from cpkc where 1=0"));
    TMData->fetchFields();
    const auto addLookup = [this](const QString &name, const QString &key, db::DataSet *list, const QString &listKey,
                                  const QString &result) { TMData->addLookupField(name, key, list, listKey, result); };
    const QString item = QStringLiteral("item"), dh = QStringLiteral("dh"), mc = QStringLiteral("mc");
    addLookup(QStringLiteral("pm"), item, m_products, item, QStringLiteral("pm"));
    addLookup(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr, dh, mc);
    addLookup(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr, dh, mc);
    addLookup(QStringLiteral("cplb"), item, m_products, item, QStringLiteral("cplb"));
    addLookup(QStringLiteral("cplbmc"), QStringLiteral("cplb"), lookup ? lookup->ADOCPLB : nullptr, dh, mc);
    addLookup(QStringLiteral("gysdh"), item, m_products, item, QStringLiteral("gysdh"));
    TDMLookup::AddPartnerNameField(TMData, QStringLiteral("csmc"), QStringLiteral("gysdh"), Partner::Supplier, lookup);
    ApplyFieldCaptions(*TMData, QStringLiteral("cpkc"));
    if (const QString caption = FieldCaption(QStringLiteral("csmc")); !caption.isEmpty())
        TMData->fieldByName(QStringLiteral("csmc"))->setDisplayLabel(caption);
    TMData->fieldByName(BarcodeField)->onValidate.connect(this, [this](db::Field &field, const QVariant &value) {
        checkBarcode(field, value);
    });
    m_fieldsDefined = true;
}

void TfrmTMManager::FormCreate()
{
    if (TDMLookup *lookup = DMLookup) {
        // Sizes, colours, categories and suppliers added since the login get
        // their names (products are read as the rows come).
        for (db::DataSet *names : {lookup->ADOYS, lookup->ADOCM, lookup->ADOCPLB, lookup->ADOKhcs})
            TDMLookup::Reread(names);
    }
    openList(FirstListSql);
    restoreGridLayout(DBGrid1);
    TfrmBase::FormCreate();
}

QString TfrmTMManager::ListSql() const
{
    QString sql = QStringLiteral("select Distinct item,cmdh,ysdh,tm from cpkc where 1=1 ");
    const QString item = edtItem->text().trimmed();
    const QString category = edtCplb->text().trimmed();
    if (!item.isEmpty())
        sql += QStringLiteral(" and item=") + db::QuotedStr(item);
    // That category only, not its subtree.
    if (!category.isEmpty())
        sql += QStringLiteral(" and item in (select Item from cpda where cplb=") + db::QuotedStr(category) + QStringLiteral(") ");
    return sql + QStringLiteral(" order by item,cmdh,ysdh,tm");
}

void TfrmTMManager::openList(const QString &sql)
{
    forgetChanges();
    TMData->close();
    forgetProducts(); // read again, as they are now
    if (!m_fieldsDefined)
        defineFields();
    TMData->setSql(sql);
    TMData->open();
}

void TfrmTMManager::forgetProducts()
{
    m_products->close();
    m_products->createDataSet();
    m_productCodes.clear();
    m_rowsScanned = 0;
}

void TfrmTMManager::readProductsOfRows(bool fromFirstRow)
{
    if (!TMData->isActive() || !m_fieldsDefined)
        return;
    const int itemIndex = TMData->fieldByName(QStringLiteral("item"))->index();
    QStringList codes;
    for (int row = fromFirstRow ? 0 : m_rowsScanned; row < TMData->fetchedCount(); ++row) {
        const QString code = TMData->value(row, itemIndex).toString();
        if (!code.isEmpty() && !m_productCodes.contains(code)) {
            m_productCodes.insert(code);
            codes.append(code);
        }
    }
    m_rowsScanned = TMData->fetchedCount();
    for (qsizetype first = 0; first < codes.size(); first += ProductsPerStatement) {
        QStringList names;
        QVariantMap values;
        for (qsizetype i = first; i < std::min(codes.size(), first + ProductsPerStatement); ++i) {
            const QString name = QStringLiteral("k%1").arg(i - first);
            names << QLatin1Char(':') + name;
            values.insert(name, codes.at(i));
        }
        QSqlQuery query = SharedConnection().exec(
            QStringLiteral("select item,pm,cplb,gysdh from cpda where item in (%1)").arg(names.join(QLatin1Char(','))),
            values);
        while (query.next()) {
            m_products->append();
            for (int i = 0; i < 4; ++i)
                m_products->field(i)->setValue(query.value(i));
            m_products->post();
        }
    }
}

// False when the field shows names looked up in another table and none of
// them starts with the text: the list's rows need not be searched for it.
bool TfrmTMManager::someNameStartsWith(const db::Field &field, const QString &text) const
{
    if (field.kind() != db::FieldKind::Lookup)
        return true;
    const db::DataSet *names = field.lookupDataSet();
    if (names == m_products) {
        // Only the products read so far are here: the product table is asked.
        const QVariantMap values{{QStringLiteral("text"), QVariant(LikePattern(text, true))}};
        const QString column = field.lookupResultField();
        return SharedConnection()
            .exec(QStringLiteral("select Top 1 item from cpda where %1 like :text escape '!'").arg(column), values)
            .next();
    }
    const db::Field *result = names ? names->findField(field.lookupResultField()) : nullptr;
    if (!result || !names->isActive())
        return false;
    for (int row = 0; row < names->recordCount(); ++row)
        if (names->displayText(row, result->index()).startsWith(text, Qt::CaseInsensitive))
            return true;
    return false;
}

void TfrmTMManager::BtnQueryClick()
{
    openList(ListSql());
}

void TfrmTMManager::checkBarcode(db::Field &field, const QVariant &value)
{
    // An empty barcode is not tested, so a barcode can be cleared; one set
    // back to what the row holds (or held when read) is no new barcode.
    if (isBlank(value) || sameBarcode(value, field.value()) || sameBarcode(value, field.oldValue()))
        return;
    const QString barcode = value.toString();
    const int current = TMData->currentRow();
    const int barcodeIndex = field.index();
    const int itemIndex = TMData->fieldByName(QStringLiteral("item"))->index();
    // The rows not read yet are as stored: the stock rows' check below covers them.
    for (int row = 0; row < TMData->fetchedCount(); ++row) {
        if (row == current)
            continue;
        const QVariant shown = TMData->value(row, barcodeIndex);
        if (!isBlank(shown) && shown.toString().compare(barcode, Qt::CaseInsensitive) == 0) {
            ShowInfo(BarcodeTakenMessage(barcode, TMData->value(row, itemIndex).toString()));
            throw db::Abort();
        }
    }
    const auto valueOf = [this](const char *name) { return TMData->fieldByName(QLatin1String(name))->asString(); };
    const QString holder = BarcodeHolder(SharedConnection(), barcode, valueOf("item"), valueOf("cmdh"), valueOf("ysdh"));
    if (!holder.isEmpty()) {
        ShowInfo(BarcodeTakenMessage(barcode, holder));
        throw db::Abort();
    }
}

void TfrmTMManager::rememberChange()
{
    const db::Bookmark at = TMData->bookmark();
    const db::Field *barcode = TMData->fieldByName(BarcodeField);
    const QVariant original = barcode->oldValue();
    const QVariant now = barcode->value();
    if (sameBarcode(original, now)) {
        m_changes.remove(at.record);
        return;
    }
    m_changes.insert(at.record, BarcodeChange{TMData->fieldByName(QStringLiteral("item"))->asString(),
                                              TMData->fieldByName(QStringLiteral("cmdh"))->asString(),
                                              TMData->fieldByName(QStringLiteral("ysdh"))->asString(), original, now});
}

void TfrmTMManager::forgetChanges()
{
    if (TMData->isActive() && TMData->isEditing())
        TMData->cancel();
    m_changes.clear();
}

QList<BarcodeChange> TfrmTMManager::PendingChanges() const
{
    QList<BarcodeChange> changes = m_changes.values();
    // In list order, so the statements run in a predictable order.
    std::sort(changes.begin(), changes.end(), [](const BarcodeChange &a, const BarcodeChange &b) {
        return std::tie(a.item, a.cmdh, a.ysdh) < std::tie(b.item, b.cmdh, b.ysdh);
    });
    return changes;
}

bool TfrmTMManager::HasPendingChanges() const
{
    return !m_changes.isEmpty() || (TMData->isEditing() && TMData->isModified());
}

void TfrmTMManager::SaveChanges()
{
    if (TMData->isEditing())
        TMData->post();
    WriteBarcodeChanges(SharedConnection(), PendingChanges());
    m_changes.clear();
}

namespace {

void reportFailedSave(const db::DatabaseError &error)
{
    forms::showError(QStringLiteral("条码没有保存：%1\n修改的条码仍保留在窗口中，可以改正后再存盘。").arg(error.message()));
}

} // namespace

void TfrmTMManager::BtnSaveClick()
{
    try {
        SaveChanges();
    } catch (const db::DatabaseError &error) {
        reportFailedSave(error);
        return;
    }
    ShowInfo(QStringLiteral("已经成功更新数据！"));
    close();
}

void TfrmTMManager::BtnCancelClick()
{
    forgetChanges();
    close();
}

void TfrmTMManager::BtnAddStockClick()
{
    auto *entry = CreateForm<TCPTMForm>();
    forms::ShowModalForm(entry);
    BtnQueryClick();
}

void TfrmTMManager::ItemButtonClick()
{
    if (const auto item = Tfrmcpdasel::PickProduct())
        edtItem->setText(*item);
}

void TfrmTMManager::CplbButtonClick()
{
    if (const auto choice = Tfrmlbsel::PickCategory())
        edtCplb->setText(choice->code);
}

void TfrmTMManager::LocateText(const QString &text)
{
    if (text.isEmpty() || !TMData->isActive())
        return;
    // Field by field, in field order: a product code is found in its own column first.
    for (const db::Field *field : TMData->fields()) {
        if (!someNameStartsWith(*field, text))
            continue;
        for (int row = 0; row < TMData->fetchedCount() || TMData->canFetchMore(); ++row) {
            if (row >= TMData->fetchedCount())
                TMData->fetchMore(); // read on only as far as the first match
            if (TMData->displayText(row, field->index()).startsWith(text, Qt::CaseInsensitive)) {
                TMData->setCurrentRow(row);
                return;
            }
        }
    }
}

void TfrmTMManager::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (!TMData->isActive() || !HasPendingChanges())
        return;
    switch (forms::askYesNoCancel(QStringLiteral("还有修改的条码没有保存，是否保存并退出！"))) {
    case forms::Answer::Yes:
        try {
            SaveChanges();
        } catch (const db::DatabaseError &error) {
            reportFailedSave(error);
            canClose = false;
        }
        break;
    case forms::Answer::No:
        forgetChanges();
        break;
    default:
        canClose = false;
        break;
    }
}

bool TfrmTMManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtItem || watched == edtCplb)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            forms::runGuarded([this] { BtnQueryClick(); });
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace vestra
