/*
 * Base of the query windows: a row of buttons over a read-only result grid with footer totals, and
 * a memo holding the query statement. 查询 passes the memo's text through CaptionSelect and appends
 * SqlTail. It writes the result back into the memo, opens MasterQuery on it, and then builds one
 * grid column per result field. Only decimal columns that are neither prices nor rates get a
 * footer sum. If the subject column is guarded by price rights, the whole result is closed.
 * Double-clicking a row opens the document windows whose numbers the row shows, through
 * ShowFormOnRecord, which locates the record before the window is shown.
 */
#include "ufrmorderquery.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/pricerights.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbgridfooter.h"
#include "uformregistry.h"
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Every generated column name starts with this prefix. A caption whose field is xsdh gives
// TcxGDBCumxsdh.
const QString ColumnPrefix = QStringLiteral("TcxGDBCum");
// Rates (毛利率, 折扣率) are not summed: a sum of rates means nothing.
bool isRate(const QString &caption)
{
    // Only the last character is checked, so any caption ending in 率 counts as a rate.
    return caption.endsWith(QStringLiteral("率"));
}

// Prices are not summed.
bool isPrice(const QString &caption)
{
    // The whole caption must equal one of these, so a caption such as 含税单价 is not a price here and
    // is summed.
    for (const char16_t *price : {u"销售价", u"成本价", u"单价"}) {
        if (caption.compare(QString::fromUtf16(price), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QPushButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    // The object name lets the button be found by its name.
    button->setObjectName(QLatin1String(name));
    button->setMinimumWidth(75);
    return button;
}

} // namespace

// Opens the window modally on a record, and returns quietly when the right is missing, no class is
// registered, or the factory gives no form.
void ShowFormOnRecord(const QString &formNo, const QString &keyField, const QString &value)
{
    // The same right as on every other way into the window.
    if (!CheckOpenRight(formNo))
        return;
    // The class is looked up as "T" plus the form number, e.g. frmxsd gives Tfrmxsd.
    const FormFactory factory = FindFormClass(QStringLiteral("T") + formNo);
    if (!factory)
        return; // the window is not part of this build
    TfrmBase *form = factory(nullptr);
    if (!form)
        return;
    // The record is located before showing, and only when the window's MastData is already open.
    // Otherwise the window opens where it starts by itself.
    if (auto *data = form->findChild<db::DataSet *>(QStringLiteral("MastData")); data && data->isActive())
        data->locate(keyField, value);
    forms::ShowModalForm(form);
}

void OpenFormOnRecord(const QString &formNo, const QString &keyField, const QString &value)
{
    // OpenForm runs first; the window is then found among the MDI children.
    OpenForm(formNo);
    // The window is named after its form number; a modal one has closed again.
    QWidget *window = forms::FindMdiChild(formNo);
    auto *data = window ? window->findChild<db::DataSet *>(QStringLiteral("MastData")) : nullptr;
    // A window whose document is being edited is not moved off it.
    if (data && data->isActive() && !data->isEditing())
        data->locate(keyField, value);
}

Tfrmorderquery::Tfrmorderquery(const QString &formName, QWidget *parent)
    : TfrmBase(formName, parent)
{
    resize(707, 397);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);
    auto *column = new QVBoxLayout(Panel1);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    Panel2->setMinimumHeight(47);
    auto *tools = new QHBoxLayout(Panel2);
    tools->setContentsMargins(8, 6, 8, 6);
    BtnSearch = toolButton(Panel2, "BtnSearch", QStringLiteral("查询[&S]"));
    BtnView = toolButton(Panel2, "BtnView", QStringLiteral("预览[&V]"));
    BtnPrint = toolButton(Panel2, "BtnPrint", QStringLiteral("打印[P]"));
    BtnClose = toolButton(Panel2, "BtnClose", QStringLiteral("退出[&C]"));
    // Descendants put their condition boxes before the buttons' stretch.
    tools->addStretch(1);
    for (QPushButton *button : {BtnSearch, BtnView, BtnPrint, BtnClose})
        tools->addWidget(button);
    column->addWidget(Panel2);

    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumHeight(41);
    // Stays hidden until something shows it; it takes no space in the column meanwhile.
    Panel3->hide();
    column->addWidget(Panel3);

    DGmaster = new QFrame(Panel1);
    DGmaster->setObjectName(QStringLiteral("DGmaster"));
    auto *gridBox = new QVBoxLayout(DGmaster);
    gridBox->setContentsMargins(0, 0, 0, 0);
    DGmasterDBTableView1 = new widgets::DBGrid(DGmaster);
    DGmasterDBTableView1->setObjectName(QStringLiteral("DGmasterDBTableView1"));
    DGmasterDBTableView1->setReadOnly(true);
    DGmasterDBTableView1->setFooterVisible(true);
    gridBox->addWidget(DGmasterDBTableView1);
    // The grid's frame takes all the height left over by the toolbar and the memo.
    column->addWidget(DGmaster, 1);

    MemoMaster = new QPlainTextEdit(Panel1);
    MemoMaster->setObjectName(QStringLiteral("MemoMaster"));
    MemoMaster->setAccessibleName(QStringLiteral("查询语句"));
    MemoMaster->setMaximumHeight(60);
    column->addWidget(MemoMaster);

    // Over the footer row at the left; the base's resize rule sets its height.
    cxTxtHJ = new QLabel(QStringLiteral("合计:"), DGmaster);
    cxTxtHJ->setObjectName(QStringLiteral("cxTxtHJ"));
    cxTxtHJ->adjustSize();
    cxTxtHJ->move(8, 0);
    cxTxtHJ->raise();
    DGmaster->installEventFilter(this); // the caption follows the grid's height
    // and its totals line, which a horizontal scroll bar moves up
    m_footer = DGmasterDBTableView1->findChild<widgets::DBGridFooter *>();
    if (m_footer)
        m_footer->installEventFilter(this);

    // Created without a dataset: FormCreate attaches MasterQuery once it exists.
    DSMaster = new db::DataSource(nullptr, this);
    DSMaster->setObjectName(QStringLiteral("DSMaster"));

    // Each button runs its handler through forms::runGuarded. The wrapper keeps a pointer to the
    // member, so an override in a descendant is the one called.
    const auto guarded = [this](void (Tfrmorderquery::*handler)()) {
        return [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BtnSearch, &QPushButton::clicked, this, guarded(&Tfrmorderquery::BtnSearchClick));
    connect(BtnView, &QPushButton::clicked, this, guarded(&Tfrmorderquery::BtnViewClick));
    connect(BtnPrint, &QPushButton::clicked, this, guarded(&Tfrmorderquery::BtnPrintClick));
    connect(BtnClose, &QPushButton::clicked, this, guarded(&Tfrmorderquery::BtnCloseClick));
    connect(DGmasterDBTableView1, &QAbstractItemView::doubleClicked, this,
            guarded(&Tfrmorderquery::DGmasterDBTableView1DblClick));
}

Tfrmorderquery::~Tfrmorderquery() = default;

bool Tfrmorderquery::eventFilter(QObject *watched, QEvent *event)
{
    // Any resize of the grid's frame, or a move or resize of the footer, reruns FormResize. The
    // event itself always goes on to the base.
    if ((watched == DGmaster && event->type() == QEvent::Resize)
        || (watched == m_footer && (event->type() == QEvent::Move || event->type() == QEvent::Resize)))
        FormResize();
    return TfrmBase::eventFilter(watched, event);
}

void Tfrmorderquery::FormCreate()
{
    // MasterQuery must exist before the base's FormCreate runs. Without DMPublic it has no
    // connection.
    MasterQuery = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    MasterQuery->setObjectName(QStringLiteral("MasterQuery"));
    // Results of any size show at once; the rest is read as the grid scrolls.
    MasterQuery->setReadOnDemand(true);
    DSMaster->setDataSet(MasterQuery);
    DGmasterDBTableView1->setDataSource(DSMaster);
    SqlTail.clear();
    TfrmBase::FormCreate();
}

void Tfrmorderquery::FormClose()
{
    // The base closes first, then the result is closed.
    TfrmBase::FormClose();
    if (MasterQuery)
        MasterQuery->close();
}

// With the head "select a from t" and the tail "where b=1", the statement is "select a from t
// where b=1". A blank tail gives the head unchanged.
QString Tfrmorderquery::SearchStatementOf(const QString &translatedHead, const QString &tail)
{
    if (tail.trimmed().isEmpty())
        return translatedHead;
    return translatedHead + QLatin1Char(' ') + tail;
}

QStringList Tfrmorderquery::GeneratedColumnNames(const QStringList &captions)
{
    QStringList names;
    QSet<QString> taken;
    for (const QString &caption : captions) {
        QString field = CaptionField(caption);
        // A caption with no known field is used as it stands.
        if (field.isEmpty())
            field = caption;
        const QString base = ColumnPrefix + field;
        QString name = base;
        // Names are compared in lower case, so a second caption mapping to xsdh gives
        // TcxGDBCumxsdh_2, and a third gives _3.
        for (int serial = 2; taken.contains(name.toLower()); ++serial)
            name = base + QLatin1Char('_') + QString::number(serial);
        taken.insert(name.toLower());
        names.append(name);
    }
    return names;
}

void Tfrmorderquery::BtnSearchClick()
{
    // Creates the window's parts when FormCreate has not run yet.
    if (!MasterQuery)
        ensureCreated();
    MasterQuery->close();
    MasterQuery->setSql(QString());

    const QString statement = SearchStatementOf(CaptionSelect(MemoMaster->toPlainText()), SqlTail);
    // The memo then shows the exact statement that was run.
    MemoMaster->setPlainText(statement);
    MasterQuery->setSql(statement);
    MasterQuery->open();
    // With no captions given, the fields' own names serve as captions.
    ShowResultColumns();
}

void Tfrmorderquery::ShowResultColumns(const QStringList &captions, const QStringList &names)
{
    buildColumns(captions, names);
    restoreGridLayout(DGmasterDBTableView1);
    FormResize();
    const QString subject = SubjectColumn();
    const widgets::DBGridColumn *subjectColumn = subject.isEmpty() ? nullptr : ResultColumn(subject);
    m_subjectHidden = subjectColumn && subjectColumn->isGuarded();
    // When the subject column is guarded, the query is closed and a message is shown. ResultShown
    // is not called in that case.
    if (m_subjectHidden) {
        // Without it the rest would mislead (sales without their profit).
        MasterQuery->close();
        ShowInfo(PriceRightMissingMessage);
        return;
    }
    ResultShown();
}

widgets::DBGridColumn *Tfrmorderquery::ResultColumn(const QString &alias) const
{
    widgets::DBGrid *grid = DGmasterDBTableView1;
    // The alias is tried as a field name first, then through its caption from FieldCaption.
    if (widgets::DBGridColumn *column = grid->columnByField(alias))
        return column;
    const QString caption = FieldCaption(alias);
    return caption.isEmpty() ? nullptr : grid->columnByField(caption);
}

void Tfrmorderquery::buildColumns(const QStringList &givenCaptions, const QStringList &givenNames)
{
    widgets::DBGrid *grid = DGmasterDBTableView1;
    grid->clearColumns();
    QStringList captions = givenCaptions;
    QList<db::Field *> fields;
    for (db::Field *field : MasterQuery->fields()) {
        if (givenCaptions.isEmpty())
            captions.append(field->name()); // the names are the captions now
        fields.append(field);
    }
    const QStringList names = givenNames.isEmpty() ? GeneratedColumnNames(captions) : givenNames;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const db::Field *field = fields[i];
        // When fewer captions than fields are given, the remaining columns use their field names
        // as captions.
        const QString caption = captions.value(i, field->name());
        widgets::DBGridColumn *column = grid->addColumn(field->name(), names.value(i));
        column->setCaption(caption);
        column->setVisible(true);
        column->setWidth(90);
        const bool decimal = field->type() == db::FieldType::Float || field->type() == db::FieldType::Decimal;
        if (!decimal)
            continue;
        // Quantities and money show in their one format (InstallNumberFormats).
        if (!isPrice(caption) && !isRate(caption))
            column->setFooterSum();
    }
}

void Tfrmorderquery::BtnViewClick()
{
    // 预览 runs the same search as 查询.
    BtnSearchClick();
}

void Tfrmorderquery::BtnPrintClick()
{
    // 打印 runs the same search as 查询.
    BtnSearchClick();
}

void Tfrmorderquery::BtnCloseClick()
{
    closeWindow();
}

void Tfrmorderquery::DGmasterDBTableView1DblClick()
{
    // Nothing opens on an unopened or empty result.
    if (!MasterQuery || !MasterQuery->isActive() || MasterQuery->isEmpty())
        return;
    // Documents whose number a column shows, by the column's caption.
    struct DocumentKind {
        const char16_t *caption;
        const char *formNo;
        const char *keyField;
    };
    static const DocumentKind kinds[] = {
        {u"销售单号", "frmxsd", "xsdh"}, {u"入库单号", "frmrkd", "rkdh"}, {u"调拨单号", "frmdbd", "dbdh"}};

    struct Opening {
        const DocumentKind *kind;
        QString number;
    };
    // Read every number first: a document window may change this window's rows.
    QList<Opening> openings;
    const QHeaderView *header = DGmasterDBTableView1->horizontalHeader();
    // Columns are walked in their displayed order, so the windows open left to right.
    for (int visual = 0; visual < header->count(); ++visual) {
        const widgets::DBGridColumn *column = DGmasterDBTableView1->column(header->logicalIndex(visual));
        const db::Field *field = column ? column->field() : nullptr;
        if (!field)
            continue;
        for (const DocumentKind &kind : kinds) {
            // The test is a substring match, so a caption such as 原销售单号 also opens 销售单. One column
            // can add one window per kind it contains.
            if (column->caption().contains(QString::fromUtf16(kind.caption)))
                openings.append({&kind, field->asString()});
        }
    }
    // Each window is modal, so the next one opens only after the previous one closes.
    for (const Opening &opening : openings)
        ShowFormOnRecord(QLatin1String(opening.kind->formNo), QLatin1String(opening.kind->keyField), opening.number);
}

void Tfrmorderquery::ProductPicked() {}

} // namespace vestra
