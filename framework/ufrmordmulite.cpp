/*
 * Gives the multi-table document window the behaviour of a stock document, with a header in
 * MastData and lines in Detaildata: defaults and checks for each line, recalculation of price,
 * discount and amount as a line changes, and line entry through product, size/colour and barcode
 * pickers. A save runs its checks in order (closed period, required header fields, open month,
 * non-zero prices, at least one line, number still free) and then one unit through
 * detailLink()->save, which checks the month again and posts stock from StockContext, a snapshot
 * of the header's warehouses and the lines. DocumentMode, set by the append, edit and delete
 * buttons, and the warehouses that CheckHeader remembers go into that snapshot. RecalcField keeps
 * the change handlers from re-entering each other.
 */
#include "ufrmordmulite.h"
#include "closedmonths.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/sqltext.h"
#include "framework/documentprint.h"
#include "framework/fieldrefusal.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "framework/ufrmcplbsel.h"
#include "framework/ufrmcpyscm.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/masterdetail.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>

namespace vestra {

namespace {

// SizeField and ColourField are the line's size and colour codes; Placeholder is what a blank size
// or colour code is stored as, so every line has a complete item, size and colour key.
const QString ItemField = QStringLiteral("item");
const QString SizeField = QStringLiteral("cmdh");
const QString ColourField = QStringLiteral("ysdh");
const QString Placeholder = QStringLiteral("999");
const QString DuplicateLineMessage = QStringLiteral("从表数据重复，请先调整后保存！");

// A blank or whitespace-only code becomes "999", so " " and "" find the same line in a locate on
// item;cmdh;ysdh.
QString orPlaceholder(const QString &code)
{
    const QString trimmed = code.trimmed();
    return trimmed.isEmpty() ? Placeholder : trimmed;
}

db::Decimal decimalOf(const db::Field *field)
{
    // A missing field or a null value reads as a default-constructed Decimal, so the arithmetic in
    // RecalcLine never meets a null.
    return field && !field->isNull() ? field->asDecimal() : db::Decimal();
}

bool sameName(const QString &a, const char *b)
{
    // Compares case-insensitively, so "frmKCTZD" matches a window named "frmkctzd".
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The form number of a window named "frmrkd" or, as a further instance, "frmrkd_2".
QString formNumberOf(const QString &objectName)
{
    // Only a trailing underscore followed by digits is removed: "frmrkd_2" gives "frmrkd", while
    // "frmrkd" and "frm_a" are left as they are.
    static const QRegularExpression instance(QStringLiteral("_\\d+$"));
    QString name = objectName;
    return name.remove(instance);
}

} // namespace

db::Decimal RoundMoney(db::Decimal value)
{
    // Two decimal places; the rounding mode is that of Decimal::roundTo.
    return value.roundTo(2);
}

TfrmOrdMulite::TfrmOrdMulite(const QString &formName, QWidget *parent) : TfrmMulite(formName, parent)
{
    setWindowTitle(QStringLiteral("订单基类"));
    resize(733, 446);

    // Each new line starts with flag false and xh set to the line count at that moment; xh goes
    // through setLineField because it may be read-only, and RenumberLines rewrites every xh before
    // a save in any case.
    Detaildata->onNewRecord.connect(this, [this](db::DataSet &lines) {
        if (db::Field *flag = lines.findField(QStringLiteral("flag")))
            flag->setAsBool(false);
        if (db::Field *xh = lines.findField(QStringLiteral("xh")))
            setLineField(xh, QVariant(qlonglong(lines.recordCount())));
    });
    // Every line posted goes through CheckLine, whose Refusal propagates out of the post.
    Detaildata->beforePost.connect(this, [this](db::DataSet &) { CheckLine(); });
    connect(DetailGridDBTableView1, &widgets::DBGrid::buttonClicked, this,
            [this](widgets::DBGridColumn *column) { DetailButtonClicked(column); });
}

TfrmOrdMulite::~TfrmOrdMulite() = default;

// --- Start-up ----------------------------------------------------------------

void TfrmOrdMulite::FormCreate()
{
    TfrmMulite::FormCreate();

    // Codes are shown through their names. Prices and amounts follow the
    // price right through the grid's guard (common/pricerights.h).
    for (widgets::DBGridColumn *column : DetailGridDBTableView1->columns()) {
        const db::Field *field = Detaildata->findField(column->fieldName());
        if (!field)
            continue;
        const QString name = column->fieldName().toLower();
        // Fields marked invisible and the size and colour code columns are hidden; a column with
        // no matching field is left untouched.
        column->setVisible(field->isVisible() && name != SizeField && name != ColourField);
    }
    // The amount stands right after the price (or the cost).
    widgets::DBGrid *grid = DetailGridDBTableView1;
    if (widgets::DBGridColumn *amount = grid->columnByField(QStringLiteral("je"))) {
        widgets::DBGridColumn *price = grid->columnByField(QStringLiteral("dj"));
        if (!price)
            price = grid->columnByField(QStringLiteral("cbj"));
        if (price) {
            // Positions are visual positions. With the price at 3 and the amount at 6, the amount
            // moves to 4. With the amount at 1 and the price at 3, the move goes to 3 itself,
            // since taking the amount out from before the price shifts the price one place left.
            const int target = grid->columnPosition(price->index());
            const int from = grid->columnPosition(amount->index());
            grid->moveColumn(amount->index(), from > target ? target + 1 : target);
        }
    }
    // The change handlers are connected once, here; fields missing from the line set are skipped.
    wireLineFields();
    if (DMLookup)
        DMLookup->RefreshForDocument();
    UpdateButtons(this);
}

void TfrmOrdMulite::wireLineFields()
{
    // A change of item looks up the product's prices; a change of any of the five money and
    // quantity fields goes to RecalcLine, which picks its rule by the changed field's name.
    if (db::Field *item = Detaildata->findField(ItemField))
        item->onChange.connect(this, [this](db::Field &field) { ProductChosen(field); });
    for (const char *name : {"zk", "sl", "dj", "cbj", "je"}) {
        if (db::Field *field = Detaildata->findField(QLatin1String(name)))
            field->onChange.connect(this, [this](db::Field &changed) { RecalcLine(changed); });
    }
}

void TfrmOrdMulite::DetaildataAfterOpen()
{
    // Once the lines are open, the item and quantity cells get buttons (DetailButtonClicked opens
    // their pickers), and SavedLines takes a copy of the lines as loaded.
    RefreshWarehouse();
    if (widgets::DBGridColumn *item = DetailGridDBTableView1->columnByField(ItemField))
        item->setButtonEdit(true);
    if (widgets::DBGridColumn *quantity = DetailGridDBTableView1->columnByField(QStringLiteral("sl")))
        quantity->setButtonEdit(true);
    cloneSavedLines();
}

void TfrmOrdMulite::cloneSavedLines()
{
    // A closed line set leaves SavedLines null; AppendRecord also drops it, so a new document has
    // none.
    SavedLines = Detaildata->isActive() ? Detaildata->clone() : nullptr;
}

// --- Fields and names --------------------------------------------------------

bool TfrmOrdMulite::hasLineField(const QString &name) const
{
    return Detaildata->findField(name) != nullptr;
}

void TfrmOrdMulite::setLineField(db::Field *field, const QVariant &value)
{
    if (!field)
        return;
    // The read-only flag is lifted only for this write; the guard restores it even when setValue
    // throws.
    const bool readOnly = field->isReadOnly();
    field->setReadOnly(false);
    const auto restore = qScopeGuard([&] { field->setReadOnly(readOnly); });
    field->setValue(value);
}

QString TfrmOrdMulite::lineTable() const
{
    // The line table is read out of the detail statement, and the number column is the detail's
    // first parameter name.
    return TableOfSql(Detaildata->sql());
}

QString TfrmOrdMulite::numberColumn() const
{
    const QStringList params = Detaildata->paramNames();
    // With no parameters the column is empty, and documentNo then finds no field and returns an
    // empty number.
    return params.isEmpty() ? QString() : params.first();
}

QString TfrmOrdMulite::documentNo() const
{
    const db::Field *key = MastData->findField(numberColumn());
    return key ? key->asString().trimmed() : QString();
}

QString TfrmOrdMulite::ClosingWarehouse() const
{
    const db::Field *field = MastData->findField(WarehouseField());
    return field ? field->asString().trimmed() : QString();
}

void TfrmOrdMulite::RefreshWarehouse()
{
    // When the header has no such field, CurrentWarehouse keeps its previous value.
    if (const db::Field *field = MastData->findField(WarehouseField()))
        CurrentWarehouse = field->asString().trimmed();
}

// --- Buttons -----------------------------------------------------------------

void TfrmOrdMulite::UpdateButtons(QObject *sender)
{
    TfrmMulite::UpdateButtons(sender);
}

void TfrmOrdMulite::BtnAppendClick()
{
    TfrmMulite::BtnAppendClick();
    // Append and edit set the mode after the base step; delete sets it before, so that
    // StockContext, which reads DocumentMode during the deletion, already sees "DEL".
    DocumentMode = QStringLiteral("ADD");
}

void TfrmOrdMulite::BtnEditClick()
{
    TfrmMulite::BtnEditClick();
    DocumentMode = QStringLiteral("EDT");
}

void TfrmOrdMulite::BtnDeleteClick()
{
    DocumentMode = QStringLiteral("DEL");
    TfrmMulite::BtnDeleteClick();
}

void TfrmOrdMulite::AppendRecord()
{
    // An append while the header is being edited is ignored, so unsaved header changes are not
    // lost.
    if (MastData->isActive() && MastData->isEditing())
        return;
    TfrmMulite::AppendRecord();
    // When the base append did not leave the header editing, no defaults are set.
    if (!MastData->isEditing())
        return;
    if (db::Field *date = MastData->findField(QStringLiteral("djrq")))
        date->setAsDateTime(QDateTime(ServerNow().date(), QTime(0, 0)));
    if (db::Field *clerk = MastData->findField(QStringLiteral("czy")))
        clerk->setAsString(CurrentUserNo);
    if (db::Field *key = MastData->findField(KeyFieldName))
        key->setReadOnly(true);
    if (SavedLines)
        SavedLines->close();
    SavedLines.reset();
}

// --- Checks ------------------------------------------------------------------

void TfrmOrdMulite::CheckLine()
{
    // Each line needs an item that exists in cpda and, where the fields exist, non-blank size and
    // colour codes; the pickers fill blanks with "999", which passes.
    db::Field *item = Detaildata->findField(ItemField);
    if (!item)
        return;
    const QString code = item->asString().trimmed();
    if (code.isEmpty())
        throw forms::Refusal(item->displayLabel() + QStringLiteral("不能为空！"));
    if (!ExistsSql(QStringLiteral("select item from cpda where item=:item"), {{QStringLiteral("item"), code}}))
        throw forms::Refusal(QStringLiteral("货品编号%1错误！").arg(code));
    for (const QString &name : {SizeField, ColourField}) {
        const db::Field *field = Detaildata->findField(name);
        if (field && field->asString().trimmed().isEmpty())
            throw forms::Refusal(field->displayLabel() + QStringLiteral("不能为空！"));
    }
}

bool TfrmOrdMulite::CheckRequiredHeader()
{
    // The columns the table itself requires (what the text boxes show
    // stored first), then those no document does without.
    if (!CheckRequiredFields(this, MastData))
        return false;
    // The fields are checked in this order, and the first blank one is refused on its box; fields
    // the header lacks are skipped.
    QStringList required{KeyFieldName};
    for (const char *name : {"djrq", "ckdh", "ckdh1", "ckdh2", "khcsdh"})
        required << QLatin1String(name);
    for (const QString &name : required) {
        const db::Field *field = MastData->findField(name);
        if (field && field->asString().trimmed().isEmpty()) {
            RefuseField(this, field, LabelOfField(this, field) + QStringLiteral("不能为空！"));
            return false;
        }
    }
    return true;
}

void TfrmOrdMulite::CheckHeader()
{
    // Turns the false into db::Abort so that SaveRecord stops, the message having been shown
    // already.
    if (!CheckRequiredHeader())
        throw db::Abort();
    // When editing, the warehouses as stored before the edit (the old values) are remembered and
    // go into StockContext beside the current ones; the first warehouse is ckdh, or ckdh1 when
    // there is no ckdh.
    if (DocumentMode == QLatin1String("EDT")) {
        const db::Field *first = MastData->findField(QStringLiteral("ckdh"));
        if (!first)
            first = MastData->findField(QStringLiteral("ckdh1"));
        SavedWarehouse = first ? db::Field::textOf(first->oldValue(), first->type()).trimmed() : QString();
        const db::Field *second = MastData->findField(QStringLiteral("ckdh2"));
        SavedWarehouse2 = second ? db::Field::textOf(second->oldValue(), second->type()).trimmed() : QString();
    }
}

bool TfrmOrdMulite::CheckClosedPeriod()
{
    // The warehouse is whichever header field WarehouseField names.
    const QString warehouse = ClosingWarehouse();
    const db::Field *date = MastData->findField(QStringLiteral("djrq"));
    // A document without a date is refused for that (CheckRequiredHeader).
    if (!date || date->isNull())
        return true;
    const QVariant closed = ScalarSql(QStringLiteral("select max(djrq) as djrq from jzzqbzb where ckdh=:ckdh"),
                                      {{QStringLiteral("ckdh"), warehouse}});
    // A warehouse with no closing row passes.
    if (!closed.isValid() || closed.isNull())
        return true;
    const QDate closing = db::Field::convert(closed, db::FieldType::DateTime).toDateTime().date();
    const QDate documentDate = date->asDateTime().date();
    // A document dated on the closing day passes and one the day before is refused. A valid
    // closing date with an invalid document date is also refused.
    if (!closing.isValid() || (documentDate.isValid() && closing <= documentDate))
        return true;
    const QString day = closing.toString(QStringLiteral("yyyy-MM-dd"));
    ShowInfo(QStringLiteral("仓库%1在日期%2前已结帐，不能再录入日期%3前的数据！").arg(warehouse, day, day));
    return false;
}

QDate TfrmOrdMulite::documentDate() const
{
    const db::Field *date = MastData->findField(QStringLiteral("djrq"));
    return date && !date->isNull() ? date->asDateTime().date() : QDate();
}

QDate TfrmOrdMulite::savedDocumentDate() const
{
    const db::Field *date = MastData->findField(QStringLiteral("djrq"));
    // Only in Edit state; a new document has no saved date, so the month check then gets an
    // invalid saved date.
    if (!date || MastData->state() != db::DataSetState::Edit)
        return {};
    const QVariant old = date->oldValue();
    if (!old.isValid() || old.isNull())
        return {};
    return db::Field::convert(old, db::FieldType::DateTime).toDateTime().date();
}

void TfrmOrdMulite::CheckMonthOpen(bool inUnit) const
{
    // With closing by month end off, no check is made. Inside a unit CheckMonthsOpen is called,
    // outside one RefuseClosedMonths; both get the current and the saved date.
    if (!ClosedByMonthEnd())
        return;
    const QDate date = documentDate();
    const QDate saved = savedDocumentDate();
    if (inUnit)
        CheckMonthsOpen(SharedConnection(), date, saved);
    else
        RefuseClosedMonths(SharedConnection(), date, saved);
}

// --- Save --------------------------------------------------------------------

void TfrmOrdMulite::RenumberLines()
{
    // Sets xh to 1..n in row order and edits only the rows that differ: xh 1, 3, 3 becomes 1, 2,
    // 3, and only the second row is written.
    db::Field *xh = Detaildata->findField(QStringLiteral("xh"));
    if (!xh || !Detaildata->isActive())
        return;
    // A line being edited is posted first, so the loop reads stored values.
    if (Detaildata->isEditing())
        Detaildata->post();
    const db::Bookmark current = Detaildata->bookmark();
    Detaildata->disableControls();
    // The guard returns to the line that was current and re-enables the controls, also when a post
    // throws.
    const auto restore = qScopeGuard([&] {
        if (current.isValid() && Detaildata->bookmarkValid(current))
            Detaildata->gotoBookmark(current);
        Detaildata->enableControls();
    });
    for (int row = 0; row < Detaildata->recordCount(); ++row) {
        const qlonglong number = row + 1;
        if (Detaildata->value(row, xh->index()).toLongLong() == number && !Detaildata->value(row, xh->index()).isNull())
            continue;
        Detaildata->setCurrentRow(row);
        Detaildata->edit();
        setLineField(xh, QVariant(number));
        Detaildata->post();
    }
}

void TfrmOrdMulite::BtnSaveClick()
{
    // Nothing to save, nothing posted: a second save of a saved document.
    if (!MastData->isActive() || !MastData->isEditing())
        return;
    if (!CheckClosedPeriod())
        return;
    // An empty warehouse, partner or date is said as such, before any
    // question of the save.
    if (!CheckRequiredHeader())
        return;
    // Asked before any question of the save; asked again inside its unit.
    CheckMonthOpen(false);
    // A new line left untouched is no line.
    if (Detaildata->state() == db::DataSetState::Insert && !Detaildata->isModified())
        Detaildata->cancel();
    // Renumbering posts the lines it changes, and each post goes through CheckLine.
    RenumberLines();
    SaveRecord();
}

void TfrmOrdMulite::SaveRecord()
{
    // The guard is repeated because SaveRecord can also be called without BtnSaveClick.
    if (!MastData->isActive() || !MastData->isEditing())
        return;
    if (Detaildata->isEditing())
        Detaildata->post();
    // CheckHeader throws db::Abort when a required field is blank.
    CheckHeader();
    const db::Bookmark current = Detaildata->bookmark();
    // The guard returns to the line that was current, also after a zero-price refusal has moved to
    // another row.
    const auto returnToLine = qScopeGuard([&] {
        if (Detaildata->isActive() && current.isValid() && Detaildata->bookmarkValid(current))
            Detaildata->gotoBookmark(current);
    });

    const db::Field *price = Detaildata->findField(QStringLiteral("dj"));
    const db::Field *free = Detaildata->findField(QStringLiteral("flag"));
    const db::Field *name = Detaildata->findField(QStringLiteral("ItemName"));
    if (price) {
        for (int row = 0; row < Detaildata->recordCount(); ++row) {
            const db::Decimal value = db::Decimal::fromVariant(Detaildata->value(row, price->index()));
            const bool isFree = free && Detaildata->value(row, free->index()).toBool();
            // Lines marked free (flag true) may have a zero price; the first other line with a
            // zero price is made current and named in the message, and the save stops.
            if (value.isZero() && !isFree) {
                Detaildata->setCurrentRow(row);
                // name reads the current row, which setCurrentRow has just moved to the refused
                // line.
                ShowInfo(QStringLiteral("货品名称：") + (name ? name->asString() : QString())
                         + QStringLiteral(" 单价不能为零，请修改后再保存！"));
                return;
            }
        }
    }
    if (Detaildata->isEmpty()) {
        ShowInfo(QStringLiteral("从表不允许为空！"));
        return;
    }
    SyncLineKeys();
    if (!ConfirmSave())
        return;
    // CheckBeforeSave runs only after the user has confirmed.
    CheckBeforeSave();
    saveDocument();
    // The copy of the lines is taken again only after a save that did not throw.
    cloneSavedLines();
}

void TfrmOrdMulite::CheckBeforeSave()
{
    // Another workstation may have taken the number since the document was
    // started: it moves to the next number of its day, the lines following.
    if (MastData->state() != db::DataSetState::Insert || KeyFieldName.isEmpty())
        return;
    const QString number = documentNo();
    const QString table = TableOfSql(MastData->sql());
    if (!ExistsSql(QStringLiteral(" Select * From ") + table + QStringLiteral(" where ") + KeyFieldName
                       + QStringLiteral(" = :number"),
                   {{QStringLiteral("number"), number}}))
        return;
    db::Field *key = MastData->fieldByName(KeyFieldName);
    setLineField(key, NewDocumentNo(number));
    SyncLineKeys();
}

void TfrmOrdMulite::saveDocument()
{
    // One unit of work: the stock effect, the lines and the header. When it
    // fails the unit has rolled back, the header is in editing again and
    // the lines' changes are pending again.
    for (int attempt = 0;; ++attempt) {
        try {
            // m_saving is true only while the unit runs; the guard clears it on success and on a
            // throw.
            m_saving = true;
            const auto done = qScopeGuard([this] { m_saving = false; });
            detailLink()->save([this] {
                // Inside the unit the month is checked again before the stock is posted.
                CheckMonthOpen(true);
                SaveInTransaction();
            });
            return;
        } catch (const db::DatabaseError &error) {
            if (error.category() != db::ErrorCategory::DuplicateKey)
                throw;
            // The number was taken between the check and the save: the next
            // number of the day, and again.
            const bool adding = MastData->state() == db::DataSetState::Insert;
            const QString table = TableOfSql(MastData->sql());
            if (adding && attempt < 5
                && ExistsSql(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + KeyFieldName
                                 + QStringLiteral(" = :number"),
                             {{QStringLiteral("number"), documentNo()}})) {
                setLineField(MastData->fieldByName(KeyFieldName), NewDocumentNo(documentNo()));
                SyncLineKeys();
                continue;
            }
            throw forms::Refusal(DuplicateLineMessage, forms::MessageKind::Error);
        }
    }
}

void TfrmOrdMulite::SaveInTransaction()
{
    // Posts the whole document (reverseSavedOnly false); BeforeDeleteRecord passes true.
    PostDocumentStock(false);
}

// --- Stock -------------------------------------------------------------------

DocumentStockContext TfrmOrdMulite::StockContext() const
{
    DocumentStockContext context;
    context.formName = formNumberOf(objectName());
    context.documentMode = DocumentMode;
    context.lineTable = lineTable();
    context.numberColumn = numberColumn();
    context.documentNo = documentNo();
    const auto headerText = [this](const char *name) {
        const db::Field *field = MastData->findField(QLatin1String(name));
        return field ? field->asString().trimmed() : QString();
    };
    // For frmdbd the first warehouse is ckdh1, for every other form ckdh; the second is always
    // ckdh2.
    context.warehouse = headerText(context.formName == QLatin1String("frmdbd") ? "ckdh1" : "ckdh");
    context.warehouse2 = headerText("ckdh2");
    context.savedWarehouse = SavedWarehouse;
    context.savedWarehouse2 = SavedWarehouse2;
    const db::Field *item = Detaildata->findField(ItemField);
    const db::Field *size = Detaildata->findField(SizeField);
    const db::Field *colour = Detaildata->findField(ColourField);
    const db::Field *quantity = Detaildata->findField(QStringLiteral("sl"));
    if (item && Detaildata->isActive()) {
        for (int row = 0; row < Detaildata->recordCount(); ++row) {
            StockLine line;
            line.item = Detaildata->value(row, item->index()).toString();
            // A line set without size or colour fields gives "999"; without sl the quantity is a
            // default Decimal.
            line.cmdh = size ? Detaildata->value(row, size->index()).toString() : Placeholder;
            line.ysdh = colour ? Detaildata->value(row, colour->index()).toString() : Placeholder;
            line.sl = quantity ? db::Decimal::fromVariant(Detaildata->value(row, quantity->index())) : db::Decimal();
            context.lines.append(line);
        }
    }
    return context;
}

void TfrmOrdMulite::PostDocumentStock(bool reverseSavedOnly)
{
    // Each call builds a new StockContext, so it reflects the header and lines as they are at that
    // moment.
    StockPosting posting(SharedConnection());
    posting.PostDocumentStock(StockContext(), reverseSavedOnly);
}

void TfrmOrdMulite::PostStockIn(const QString &warehouse, bool reverse)
{
    StockPosting posting(SharedConnection());
    posting.PostStockIn(warehouse, StockContext(), reverse);
    posting.flush();
}

void TfrmOrdMulite::PostStockOut(const QString &warehouse, bool reverse)
{
    StockPosting posting(SharedConnection());
    posting.PostStockOut(warehouse, StockContext(), reverse);
    posting.flush();
}

// --- Printing ----------------------------------------------------------------

bool TfrmOrdMulite::PreviewDocument(const QString &reportKey)
{
    // Returns true when there is nothing to print, and false after the report has been shown.
    if (!MastData->isActive() || MastData->isEmpty())
        return true;
    // PrintWhere selects the document by its number column, with the number quoted by QuotedStr.
    PrintWhere = QStringLiteral(" where ") + numberColumn() + QLatin1Char('=')
                 + db::QuotedStr(MastData->fieldByName(numberColumn())->asString());
    ShowDocumentReport(reportKey, Rights && Rights->pother2, Rights && Rights->pother1);
    return false;
}

// --- Delete ------------------------------------------------------------------

void TfrmOrdMulite::DeleteRecord()
{
    if (!MastData->isActive())
        return;
    const db::Field *check = MastData->findField(QStringLiteral("checkflag"));
    // checkflag 2 or 3 refuses the deletion; an empty header or a missing field reads as 0.
    const int checkFlag = check && !MastData->isEmpty() ? check->asString().trimmed().toInt() : 0;
    if (checkFlag == 2 || checkFlag == 3) {
        ShowInfo(QStringLiteral("当前记录已被审核或结案，不能被删除！"));
        return;
    }
    if (MastData->isEditing() || MastData->isEmpty())
        return;
    if (!forms::confirm(QStringLiteral("确认删除？"), forms::applicationTitle()))
        return;
    const QString number = documentNo();
    {
        // Inside one transaction: month check, stock reversal, pending line changes applied, lines
        // deleted by number, header deleted, commit. A throw leaves the block before commit is
        // reached.
        db::Transaction unit(SharedConnection());
        CheckMonthOpen(true);
        BeforeDeleteRecord();
        if (Detaildata->hasPendingChanges())
            Detaildata->updateBatch();
        SharedConnection().exec(QStringLiteral(" delete from ") + lineTable() + QStringLiteral(" where ") + numberColumn()
                                    + QStringLiteral(" = :number"),
                                {{QStringLiteral("number"), number}});
        MastData->deleteRecord();
        unit.commit();
    }
    // Refreshed after the unit has closed, so the header and lines shown are those stored.
    MastData->refresh();
    if (detailLink())
        detailLink()->refreshDetail();
}

void TfrmOrdMulite::BeforeDeleteRecord()
{
    PostDocumentStock(true);
}

// --- Pickers -----------------------------------------------------------------

QString TfrmOrdMulite::ProductPickerSql()
{
    return {};
}

QString TfrmOrdMulite::ProductPickerCondition()
{
    return {};
}

QString TfrmOrdMulite::ProductPickerStatement()
{
    // A descendant returning a blank statement gets the product-category statement below.
    QString sql = ProductPickerSql();
    if (sql.trimmed().isEmpty())
        sql = QStringLiteral("select distinct left(dh,3) as dh1,substring(dh,4,3) as dh2,substring(dh,7,3) as dh3,"
                             "substring(dh,10,3) as dh4,mc from cplb order by dh1,dh2,dh3,dh4");
    const QString condition = ProductPickerCondition();
    if (condition.trimmed().isEmpty())
        return sql;
    // The condition belongs before the ORDER BY, not after it.
    static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    // The condition goes before the last ORDER BY, so an ORDER BY earlier in the text is skipped.
    // With the default statement and the condition "mc like 'A%'", the result is "...from cplb
    // where mc like 'A%' order by dh1,dh2,dh3,dh4".
    QRegularExpressionMatch last;
    for (auto it = orderBy.globalMatch(sql); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return sql + QStringLiteral(" where ") + condition;
    return sql.left(last.capturedStart()).trimmed() + QStringLiteral(" where ") + condition + QLatin1Char(' ')
           + sql.mid(last.capturedStart());
}

void TfrmOrdMulite::PickProducts()
{
    RefreshWarehouse();
    QPointer<Tfrmcplbsel> picker = CreateForm<Tfrmcplbsel>();
    // The guard frees the picker with deleteLater when the method ends; the QPointer skips it if
    // it has already been deleted.
    const auto free = qScopeGuard([&picker] {
        if (picker)
            picker->deleteLater();
    });
    picker->Setup(QStringLiteral("产品库存资料"), ProductPickerStatement(), this, ClosingWarehouse(), ItemField);
    // The flag is reset so that an earlier confirmation does not add lines; m_picking is true
    // during the dialog, and the rollback restores it.
    PickConfirmed = false;
    const QScopedValueRollback picking(m_picking, true);
    forms::ShowModalForm(picker);
    AddPickedLines();
}

void TfrmOrdMulite::PickSizesColours()
{
    RefreshWarehouse();
    const db::Field *item = Detaildata->findField(ItemField);
    QPointer<Tfrmcpyscm> picker = CreateForm<Tfrmcpyscm>();
    const auto free = qScopeGuard([&picker] {
        if (picker)
            picker->deleteLater();
    });
    // Lists the sizes and colours of the current line's item in CurrentWarehouse, refreshed just
    // before.
    picker->Setup(QStringLiteral("产品库存资料"), item ? item->asString().trimmed() : QString(), CurrentWarehouse);
    PickConfirmed = false;
    forms::ShowModalForm(picker);
    AddPickedLines();
}

void TfrmOrdMulite::DetailButtonClicked(widgets::DBGridColumn *column)
{
    // The buttons do nothing while the lines cannot be edited; the item cell opens the product
    // picker and the quantity cell opens the size/colour picker.
    if (!column || !linesEditable())
        return;
    if (sameName(column->fieldName(), "item"))
        PickProducts();
    else if (sameName(column->fieldName(), "sl"))
        PickSizesColours();
}

void TfrmOrdMulite::locateOrAppendLine(const QString &item, const QString &cmdh, const QString &ysdh)
{
    // A pending edit of the current line is cancelled, so its unposted changes are lost; then the
    // line with the same item, size and colour is edited, or a new line is appended.
    if (Detaildata->isEditing())
        Detaildata->cancel();
    const bool found = !Detaildata->isEmpty()
                       && Detaildata->locate(QStringLiteral("item;cmdh;ysdh"), QVariantList{item, cmdh, ysdh});
    if (found)
        Detaildata->edit();
    else
        Detaildata->append();
}

void TfrmOrdMulite::AddPickedLines()
{
    db::DataSet *picked = PickResult;
    if (!PickConfirmed || !picked || !picked->isActive() || picked->isEmpty() || !hasLineField(ItemField))
        return;
    const QString form = formNumberOf(objectName());
    // The stock column is filled only on frmKCTZD and frmKCPDZBD, and only when the lines have
    // kcsl.
    const bool withStock = hasLineField(QStringLiteral("kcsl"))
                           && (sameName(form, "frmKCTZD") || sameName(form, "frmKCPDZBD"));
    for (picked->first(); !picked->eof(); picked->next()) {
        const QString item = picked->fieldByName(ItemField)->asString().trimmed();
        const QString cmdh = orPlaceholder(picked->fieldByName(SizeField)->asString());
        const QString ysdh = orPlaceholder(picked->fieldByName(ColourField)->asString());
        locateOrAppendLine(item, cmdh, ysdh);
        // The item is written only when it differs, so an existing line does not fire
        // ProductChosen and keeps its prices.
        if (Detaildata->fieldByName(ItemField)->asString() != item)
            Detaildata->fieldByName(ItemField)->setAsString(item);
        setLineField(Detaildata->findField(SizeField), cmdh);
        setLineField(Detaildata->findField(ColourField), ysdh);
        if (db::Field *tm = Detaildata->findField(QStringLiteral("tm")); tm && picked->findField(QStringLiteral("tm")))
            setLineField(tm, picked->fieldByName(QStringLiteral("tm"))->value());
        // The quantity is set to the picked quantity rather than added: picking the same variant
        // twice leaves one line with the second quantity.
        if (db::Field *quantity = Detaildata->findField(QStringLiteral("sl")))
            quantity->setAsDecimal(decimalOf(picked->findField(QStringLiteral("selqty"))));
        if (withStock) {
            const QVariant stock = ScalarSql(
                QStringLiteral("select isnull(cksl,0) as cksl from cpkc where item=:item and cmdh=:cmdh and ysdh=:ysdh and ckdh=:ckdh"),
                {{QStringLiteral("item"), item}, {QStringLiteral("cmdh"), cmdh}, {QStringLiteral("ysdh"), ysdh},
                 {QStringLiteral("ckdh"), ClosingWarehouse()}});
            setLineField(Detaildata->findField(QStringLiteral("kcsl")), db::Decimal::fromVariant(stock).toVariant());
        }
        // Each picked row is posted on its own, so CheckLine runs for each.
        Detaildata->post();
    }
}

void TfrmOrdMulite::AddPickedLinesByCaption()
{
    db::DataSet *picked = PickResult;
    if (!PickConfirmed || !picked || !picked->isActive() || picked->isEmpty() || !hasLineField(ItemField))
        return;
    // A picked column is found by its caption first and then by its field name; without an item
    // column nothing is added.
    const auto column = [picked](const QString &name) -> db::Field * {
        db::Field *field = picked->findField(FieldCaption(name));
        return field ? field : picked->findField(name);
    };
    db::Field *item = column(ItemField);
    if (!item)
        return;
    db::Field *size = column(SizeField);
    db::Field *colour = column(ColourField);
    db::Field *barcode = column(QStringLiteral("tm"));
    db::Field *quantity = column(QStringLiteral("selqty"));
    for (picked->first(); !picked->eof(); picked->next()) {
        const QString code = item->asString().trimmed();
        const QString cmdh = orPlaceholder(size ? size->asString() : QString());
        const QString ysdh = orPlaceholder(colour ? colour->asString() : QString());
        locateOrAppendLine(code, cmdh, ysdh);
        if (Detaildata->fieldByName(ItemField)->asString() != code)
            Detaildata->fieldByName(ItemField)->setAsString(code);
        setLineField(Detaildata->findField(SizeField), cmdh);
        setLineField(Detaildata->findField(ColourField), ysdh);
        if (db::Field *tm = Detaildata->findField(QStringLiteral("tm")); tm && barcode)
            setLineField(tm, barcode->value());
        if (db::Field *sl = Detaildata->findField(QStringLiteral("sl")))
            sl->setAsDecimal(decimalOf(quantity));
        Detaildata->post();
    }
}

// --- Barcode -----------------------------------------------------------------

bool TfrmOrdMulite::BarcodeEntry(const QString &barcode)
{
    // A blank barcode returns true with nothing to do; lines that cannot be edited, or a barcode
    // found in no row, return false.
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return true;
    if (!linesEditable())
        return false;
    RefreshWarehouse();
    const QString warehouseName = DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, CurrentWarehouse) : QString();
    // A receipt may bring goods new to its warehouse: it looks in every one.
    const bool everyWarehouse = sameName(formNumberOf(objectName()), "frmrkd");
    const auto rows = everyWarehouse
                          ? OpenSql(QStringLiteral("select * from cpkc where tm=:tm"), {{QStringLiteral("tm"), code}})
                          : OpenSql(QStringLiteral("select * from cpkc where ckdh=:ckdh and tm=:tm"),
                                    {{QStringLiteral("ckdh"), CurrentWarehouse}, {QStringLiteral("tm"), code}});
    if (rows->isEmpty()) {
        ShowInfo(QStringLiteral("%1在仓库%2中不存在！").arg(code, warehouseName.isEmpty() ? CurrentWarehouse : warehouseName));
        return false;
    }
    // Rows of one product, size and colour (in several warehouses) are one choice.
    QSet<QString> variants;
    for (rows->first(); !rows->eof(); rows->next())
        variants.insert(rows->fieldByName(ItemField)->asString().trimmed() + QChar(1)
                        + orPlaceholder(rows->fieldByName(SizeField)->asString()) + QChar(1)
                        + orPlaceholder(rows->fieldByName(ColourField)->asString()));
    if (variants.size() > 1) {
        QPointer<Tfrmcpyscm> picker = CreateForm<Tfrmcpyscm>();
        const auto free = qScopeGuard([&picker] {
            if (picker)
                picker->deleteLater();
        });
        // The picker is limited to CurrentWarehouse, except on a receipt, where it gets an empty
        // warehouse.
        picker->SetupBarcode(QStringLiteral("产品颜色尺码资料"), code, everyWarehouse ? QString() : CurrentWarehouse);
        PickConfirmed = false;
        forms::ShowModalForm(picker);
        AddPickedLines();
        return true;
    }
    rows->first();
    const QString item = rows->fieldByName(ItemField)->asString().trimmed();
    const QString cmdh = orPlaceholder(rows->fieldByName(SizeField)->asString());
    const QString ysdh = orPlaceholder(rows->fieldByName(ColourField)->asString());
    if (Detaildata->isEditing())
        Detaildata->cancel();
    // A line already holding the variant gets one more: scanning a barcode three times gives one
    // line of quantity 3. Otherwise a new line with quantity 1 and the barcode is posted.
    if (!Detaildata->isEmpty() && Detaildata->locate(QStringLiteral("item;cmdh;ysdh"), QVariantList{item, cmdh, ysdh})) {
        Detaildata->edit();
        db::Field *quantity = Detaildata->fieldByName(QStringLiteral("sl"));
        quantity->setAsDecimal(decimalOf(quantity) + db::Decimal(1));
    } else {
        Detaildata->append();
        Detaildata->fieldByName(ItemField)->setAsString(item);
        setLineField(Detaildata->findField(SizeField), cmdh);
        setLineField(Detaildata->findField(ColourField), ysdh);
        if (db::Field *tm = Detaildata->findField(QStringLiteral("tm")))
            setLineField(tm, code);
        Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(1));
    }
    Detaildata->post();
    return true;
}

// --- Prices ------------------------------------------------------------------

void TfrmOrdMulite::ProductChosen(db::Field &field)
{
    const QString code = field.asString().trimmed();
    // Acts only while a line is being edited.
    if (code.isEmpty() || !Detaildata->isEditing())
        return;
    // xsj is lsj × zk / 100, with null prices read as 0.
    const auto product = OpenSql(QStringLiteral("select cbj,isnull(lsj,0) as lsj,isnull(zk,0) as zk,"
                                                "(isnull(lsj,0) * (isnull(zk,0)/100)) as xsj from cpda where item=:item"),
                                 {{QStringLiteral("item"), code}});
    if (product->isEmpty()) {
        // Typed into a cell, the picker opens once the cell is stored (and
        // not twice when the cell's own button opened one meanwhile).
        forms::afterEditorCommit(this, [this] {
            if (linesEditable() && !m_picking)
                PickProducts();
        });
        return;
    }
    ApplyProductPrices(*product);
}

void TfrmOrdMulite::ApplyProductPrices(const db::DataSet &product)
{
    const QString form = formNumberOf(objectName());
    // Only frmxsd, frmdbd and frmKCTZD take their prices from the product; every other form keeps
    // the prices typed on the line.
    if (!(sameName(form, "frmxsd") || sameName(form, "frmdbd") || sameName(form, "frmKCTZD")))
        return;
    const auto set = [this](const char *name, db::Decimal value) {
        if (db::Field *line = Detaildata->findField(QLatin1String(name)))
            line->setAsDecimal(value);
    };
    // Each write fires the field's change handler where one is wired. Since dj is written after
    // lsj, the dj pass recomputes zk from the new prices: 84.99 / 99.99 × 100 = 84.9985, stored as
    // 85.00.
    const auto of = [&product](const char *name) { return decimalOf(product.fieldByName(QLatin1String(name))); };
    set("zk", of("zk"));
    set("lsj", of("lsj"));
    // The discounted retail price is money: rounded before it reaches the
    // line (99.99 at 85 % sells at 84.99, not 84.9915). The cost stays at
    // its three places, except on an adjustment, whose lines keep it as money.
    set("dj", RoundMoney(of("xsj")));
    set("cbj", sameName(form, "frmKCTZD") ? RoundMoney(of("cbj")) : of("cbj"));
}

void TfrmOrdMulite::RecalcLine(db::Field &field)
{
    // RecalcField is set while a pass runs, so the writes a pass makes to other fields fire their
    // handlers but return here; one change gives one pass. Nothing is recalculated unless a line
    // is being edited.
    if (!RecalcField.isEmpty() || !Detaildata->isEditing())
        return;
    const QString name = field.name().toLower();
    RecalcField = name;
    const auto done = qScopeGuard([this] { RecalcField.clear(); });

    db::Field *sl = Detaildata->findField(QStringLiteral("sl"));
    db::Field *dj = Detaildata->findField(QStringLiteral("dj"));
    db::Field *je = Detaildata->findField(QStringLiteral("je"));
    db::Field *zk = Detaildata->findField(QStringLiteral("zk"));
    db::Field *lsj = Detaildata->findField(QStringLiteral("lsj"));
    db::Field *cbj = Detaildata->findField(QStringLiteral("cbj"));
    // The price is dj, or cbj when the lines have no dj; the je and sl rules use it.
    db::Field *price = dj ? dj : cbj; // lines without dj price by cost
    const auto setMoney = [](db::Field *target, db::Decimal value) {
        if (target)
            target->setAsDecimal(RoundMoney(value));
    };
    const auto discountFromPrice = [&] {
        if (zk && dj && !decimalOf(lsj).isZero())
            setMoney(zk, decimalOf(dj) / decimalOf(lsj) * db::Decimal(100));
    };

    // A discount sets the price from the retail price: lsj 200, zk 75 and sl 3 give dj 150.00 and
    // je 450.00.
    if (name == QLatin1String("zk")) {
        if (dj)
            setMoney(dj, decimalOf(lsj) * decimalOf(zk) / db::Decimal(100));
        setMoney(je, decimalOf(sl) * decimalOf(dj));
    } else if (name == QLatin1String("cbj")) {
        // The cost sets the amount only on lines that have no dj.
        if (!dj)
            setMoney(je, decimalOf(sl) * decimalOf(cbj));
    } else if (name == QLatin1String("dj")) {
        // zk is re-derived only when lsj is non-zero: dj 150 with lsj 200 gives zk 75.00.
        discountFromPrice();
        setMoney(je, decimalOf(sl) * decimalOf(dj));
    } else if (name == QLatin1String("je")) {
        // An amount divides back into a price when the quantity is non-zero: je 100 with sl 3
        // gives 33.33.
        if (!decimalOf(sl).isZero() && price) {
            setMoney(price, decimalOf(je) / decimalOf(sl));
            discountFromPrice();
        }
    } else if (name == QLatin1String("sl") && je) {
        // A negative quantity shows a message only when no transaction is open, so not during a
        // save; the amount is recalculated either way.
        if (decimalOf(sl).isNegative() && !db::Connection::anyTransactionOpen())
            ShowInfo(QStringLiteral("数量小于等于0"));
        setMoney(je, decimalOf(sl) * decimalOf(price));
    }
}

} // namespace vestra
