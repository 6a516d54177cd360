/*
 * Builds the SQL condition and statement of the general search dialog, and runs the dialog itself.
 * SearchClassOfType decides how a value is written. SearchCondition turns a field expression, an
 * operator and the typed values into an " and …" fragment, and SearchStatement places that
 * fragment in the base statement. TfrmPublicSearch keeps the base statement in m_baseSql.
 * SetupSearch and BtnSearchClick both go through runStatement, which translates to captions, shows
 * the statement in the hidden memo and reopens m_result; the grid columns and the field box come
 * from the first result only. Confirming, cancelling and closing by the frame each set PickResult
 * to m_result.
 */
#include "ufrmpublicsearch.h"
#include "common/captions.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/selectstatement.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "pickfilter.h"
#include "ufrmorderquery.h"
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Shown when an operator is chosen but the field box names no field of the result.
const QString NoFieldMessage = QStringLiteral("请先选择要查询的字段！");

// A number as a condition may hold it: digits with at most one point.
bool isPlainNumber(const QString &text)
{
    // Takes an optional sign, then digits with an optional fraction ("12", "12.", "12.5") or a
    // fraction alone (".5"). It refuses exponents, separators and blanks, such as "1e3" or
    // "1,000"; callers trim before asking.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// Writes a number-class value as typed, dropping only a leading plus: "+12.50" becomes "12.50" and
// "-3" stays. Anything isPlainNumber refuses throws SearchInputError, which BtnSearchClick shows
// before stopping.
QString numberLiteral(const QString &text)
{
    if (!isPlainNumber(text))
        throw SearchInputError{QStringLiteral("“%1”不是有效的数值，请重新输入！").arg(text)};
    return text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
}

} // namespace

SearchValueClass SearchClassOfType(db::FieldType type)
{
    switch (type) {
    case db::FieldType::String:
    case db::FieldType::Memo:
        return SearchValueClass::Text;
    case db::FieldType::Integer:
    case db::FieldType::Float:
    // Bool is a number class as well, so the value typed for a bit field must be a plain number
    // such as 1.
    case db::FieldType::Decimal: // prices and amounts compare as numbers
    case db::FieldType::Bool:
        return SearchValueClass::Number;
    case db::FieldType::DateTime:
        return SearchValueClass::Date;
    case db::FieldType::Other:
        break;
    }
    // Reached for Other and for any value outside the enum; None stands for "no class of its own".
    return SearchValueClass::None;
}

QString SearchCondition(const QString &expression, SearchValueClass valueClass, SearchOperator op,
                        const QString &value, const QString &secondValue)
{
    // None gives an empty condition, so the base statement runs unfiltered. A first search on a
    // field of type Other reaches this, because m_valueClass starts as None.
    if (valueClass == SearchValueClass::None)
        return {};
    // Both values are trimmed: " 5 " compares as 5, and a text value loses its outer blanks before
    // quoting.
    const QString v = value.trimmed();
    const QString w = secondValue.trimmed();
    const bool number = valueClass == SearchValueClass::Number;
    const auto literal = [number](const QString &text) { return number ? numberLiteral(text) : db::QuotedStr(text); };

    QString condition;
    switch (op) {
    case SearchOperator::Equal:
        condition = expression + QStringLiteral(" = ") + literal(v);
        break;
    case SearchOperator::Greater:
        condition = expression + QStringLiteral(" > ") + literal(v);
        break;
    case SearchOperator::Less:
        condition = expression + QStringLiteral(" < ") + literal(v);
        break;
    case SearchOperator::NotEqual:
        condition = expression + QStringLiteral(" <> ") + literal(v);
        break;
    case SearchOperator::Contains:
        // Only text can contain; numbers and dates compare equal.
        if (valueClass == SearchValueClass::Text)
            condition = expression + QStringLiteral(" like ") + db::QuotedStr(QLatin1Char('%') + v + QLatin1Char('%'));
        else
            condition = expression + QStringLiteral(" = ") + literal(v);
        break;
    // Between is inclusive at both ends: value 10, second value 20 and expression je give " and je
    // >= 10 and je <= 20". The second value is read only here.
    case SearchOperator::Between:
        condition = expression + QStringLiteral(" >= ") + literal(v) + QStringLiteral(" and ") + expression
                    + QStringLiteral(" <= ") + literal(w);
        break;
    }
    // Every non-empty result starts with " and ", so it can follow the statement's own WHERE
    // condition or the " where 1=1 " that SearchStatement supplies.
    return QStringLiteral(" and ") + condition;
}

QString SearchStatement(const QString &baseSql, const QString &condition)
{
    // Text that SelectStatement cannot read as a select gets " where 1=1 " and the condition
    // appended at its very end.
    const db::SelectStatement shape = db::SelectStatement::read(baseSql);
    if (!shape.isSelect())
        return baseSql + QStringLiteral(" where 1=1 ") + condition;
    // In every select of the statement, ahead of its GROUP BY / ORDER BY.
    return shape.withConditionText(condition, QStringLiteral(" where 1=1 ") + condition);
}

QString PartnerSearchSql(Partner kind)
{
    // Both kinds read khcsda and differ only in khcsflag and in the alias of the code column; any
    // kind other than Customer gets the supplier statement. The code comes first, and that is the
    // column DBGrid1DblClick reads.
    if (kind == Partner::Customer)
        return QStringLiteral("select khcsdh as khdh,mc,jc,gj,address,tel,fax from khcsda where khcsflag = 1");
    return QStringLiteral("select khcsdh as csdh,mc,jc,gj,address,tel,fax from khcsda where khcsflag = 2 ");
}

// --- TfrmPublicSearch ------------------------------------------------------

TfrmPublicSearch::TfrmPublicSearch(QWidget *parent)
    : TfrmPicker(QStringLiteral("frmPublicSearch"), parent)
{
    resize(640, 420);

    // Typing narrows the rows read; the condition row below asks the
    // database again.
    auto *filterRow = new QHBoxLayout;
    m_filterBox = new QLineEdit(this);
    m_filterBox->setObjectName(QStringLiteral("edtFilter"));
    m_filterBox->setPlaceholderText(QStringLiteral("输入编号、名称的任一部分"));
    m_filterBox->setClearButtonEnabled(true);
    auto *filterLabel = new QLabel(QStringLiteral("查找"), this);
    filterLabel->setBuddy(m_filterBox);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterBox, 1);

    auto *conditionRow = new QHBoxLayout;
    auto *fieldLabel = new QLabel(QStringLiteral("查询字段"), this);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cbField"));
    m_field->setMinimumWidth(110);
    fieldLabel->setBuddy(m_field);
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("cbOperator"));
    m_operator->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"),
                          QStringLiteral("不等于"), QStringLiteral("包含"), QStringLiteral("在...之间")});
    // No operator is chosen at first, so 查询 with the row untouched runs the base statement without
    // a condition.
    m_operator->setCurrentIndex(-1);
    m_operator->setMinimumWidth(90);
    m_operator->setAccessibleName(QStringLiteral("比较方式"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edtValue"));
    m_value->setAccessibleName(QStringLiteral("查询值"));
    // The dialog filters this box's keys, so Enter locates a row instead of reaching the default
    // button.
    m_value->installEventFilter(this);
    m_to = new QLabel(QStringLiteral("到"), this);
    m_to->setObjectName(QStringLiteral("lblTo"));
    m_value2 = new QLineEdit(this);
    m_value2->setObjectName(QStringLiteral("edtValue2"));
    m_value2->setAccessibleName(QStringLiteral("查询值（到）"));
    auto *search = new QPushButton(QStringLiteral("查询"), this);
    search->setObjectName(QStringLiteral("BtnSearch"));
    // Not auto-default, so focus on 查询 does not turn Enter into a press of it instead of 确定.
    search->setAutoDefault(false);
    conditionRow->addWidget(fieldLabel);
    conditionRow->addWidget(m_field);
    conditionRow->addWidget(m_operator);
    conditionRow->addWidget(m_value, 1);
    conditionRow->addWidget(m_to);
    conditionRow->addWidget(m_value2, 1);
    conditionRow->addWidget(search);

    m_grid = new widgets::DBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setReadOnly(true);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoSql"));
    m_memo->setReadOnly(true);
    m_memo->hide();

    // Enter outside the value box confirms.
    BtnOK->setText(QStringLiteral("确定[&Q]"));
    BtnOK->setDefault(true);
    BtnCancel->setText(QStringLiteral("取消[&C]"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addLayout(conditionRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_memo);
    layout->addWidget(ButtonBox);

    m_result = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    m_result->setObjectName(QStringLiteral("ResultData"));
    m_source = new db::DataSource(m_result, this);
    m_source->setObjectName(QStringLiteral("ResultDs"));
    m_grid->setDataSource(m_source);
    // Every text column of the result; the first is the code.
    Search = new PickFilter(m_filterBox, m_result, m_grid, this);
    // Accepting in the filter box goes through BtnOKClick, so it sets PickResult exactly as 确定
    // does.
    Search->onAccept = [this] { BtnOKClick(); };

    // Called directly because the initial index -1 emits no change; this hides 到 and the second
    // value from the start.
    operatorChanged();
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this] { operatorChanged(); });
    connect(search, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSearchClick(); }); });
    // Typing (not a text set by the program) finds the row as it goes.
    connect(m_value, &QLineEdit::textEdited, this, [this] { forms::runGuarded([this] { LocateTypedValue(); }); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this,
            [this] { forms::runGuarded([this] { DBGrid1DblClick(); }); });
}

TfrmPublicSearch::~TfrmPublicSearch() = default;

void TfrmPublicSearch::SetupSearch(const QString &caption, const QString &baseSql)
{
    setWindowTitle(caption);
    m_baseSql = baseSql;
    // With the condition cleared, the first load shows every row of the base statement.
    m_condition.clear();
    // A statement the server rejects is shown; the dialog still opens, empty.
    forms::runGuarded([this] { runStatement(QString()); });
}

QString TfrmPublicSearch::lastStatement() const
{
    // The memo is filled before the dataset opens, so it holds the statement even when opening it
    // failed.
    return m_memo->toPlainText();
}

void TfrmPublicSearch::operatorChanged()
{
    // Compares with Between's value 5, which relies on the enum following the order of the items
    // added to m_operator.
    const bool between = m_operator->currentIndex() == int(SearchOperator::Between);
    m_to->setVisible(between);
    m_value2->setVisible(between);
}

void TfrmPublicSearch::runStatement(const QString &condition)
{
    // The condition is placed before the caption translation, so the result's field names are the
    // captions that the field box lists.
    const QString statement = CaptionSelect(SearchStatement(m_baseSql, condition));
    m_memo->setPlainText(statement);
    // If open throws, the dataset stays closed and the memo still shows the statement that failed.
    m_result->close();
    m_result->setSql(statement);
    m_result->open();
    // The first result decides the columns and the field box.
    if (m_field->count() == 0)
        buildColumns();
}

void TfrmPublicSearch::buildColumns()
{
    // setCodeFields marks the first column as the code, the field whose exact value Enter in the
    // filter box can take.
    if (m_result->fieldCount() > 0)
        Search->setCodeFields({m_result->field(0)->name()});
    // Clearing first keeps repeated builds from doubling the columns. Each field, in result order,
    // gets a visible column 90 wide, captioned by its own name, and an entry in the field box.
    m_grid->clearColumns();
    for (const db::Field *field : m_result->fields()) {
        widgets::DBGridColumn *column = m_grid->addColumn(field->name());
        column->setCaption(field->name());
        column->setWidth(90);
        column->setVisible(true);
        m_field->addItem(field->name());
    }
    // Index -1 leaves no field chosen, so an operator without a field picked ends in
    // NoFieldMessage.
    m_field->setCurrentIndex(-1);
}

QString TfrmPublicSearch::expressionOfCaption(const QString &caption) const
{
    // The translated statement names every item by its caption: the item
    // aliased so is the expression, however the base statement named it.
    const QString translated = CaptionSelect(m_baseSql);
    // The alias is tried bare and then in double quotes. ColumnOfAlias returns the alias unchanged
    // when no item carries it, which is how a miss is told apart from a hit.
    const QString quoted = QLatin1Char('"') + caption + QLatin1Char('"');
    for (const QString &alias : {caption, quoted}) {
        const QString expression = ColumnOfAlias(alias, translated);
        if (expression != alias)
            return expression;
    }
    // No item aliased so ("select *"): the dictionary's field name.
    QString name = CaptionField(caption);
    // When the dictionary knows no field for the caption, the caption itself is taken as the name
    // and resolved against the untranslated base statement.
    if (name.isEmpty())
        name = caption;
    return ColumnOfAlias(name, m_baseSql);
}

void TfrmPublicSearch::BtnSearchClick()
{
    QString condition;
    // The operator index doubles as the SearchOperator value. At -1 the condition stays empty and
    // the statement reruns unfiltered.
    const int op = m_operator->currentIndex();
    if (op >= 0) {
        const QString caption = m_field->currentText();
        // The field is looked up by caption, because the result was read through the caption
        // translation.
        const db::Field *field = caption.isEmpty() ? nullptr : m_result->findField(caption);
        if (!field) {
            forms::ShowInfo(NoFieldMessage);
            m_field->setFocus();
            return;
        }
        // A type without a class of its own keeps the class of the last search.
        if (const SearchValueClass valueClass = SearchClassOfType(field->type()); valueClass != SearchValueClass::None)
            m_valueClass = valueClass;
        // Only SearchInputError is handled here; anything else leaves m_condition as it was and
        // goes to the click's guard.
        try {
            condition = SearchCondition(expressionOfCaption(caption), m_valueClass, SearchOperator(op),
                                        m_value->text(), m_value2->text());
        } catch (const SearchInputError &error) {
            forms::ShowInfo(error.message);
            m_value->setFocus();
            return;
        }
    }
    // Replaced only once a condition was built, so a refused search keeps the previous condition.
    m_condition = condition;
    runStatement(m_condition);
}

void TfrmPublicSearch::LocateTypedValue()
{
    const QString text = m_value->text();
    // Nothing is searched while the result is closed (a rejected statement) or the box is empty.
    if (!m_result->isActive() || text.isEmpty())
        return;
    // Fields are tried in result order, and the search stops at the first field where locate finds
    // a row.
    for (const db::Field *field : m_result->fields()) {
        // Skip fields that cannot hold the text.
        if (SearchClassOfType(field->type()) == SearchValueClass::Number && !isPlainNumber(text.trimmed()))
            continue;
        // A DatabaseError from one field's locate is ignored, and the next field is tried. The
        // text is trimmed only for the number test, not for the locate.
        try {
            if (m_result->locate(field->name(), text))
                return;
        } catch (const db::DatabaseError &) {
        }
    }
}

void TfrmPublicSearch::BtnOKClick()
{
    // Set before the base class closes the window, so a caller finds the dataset once the modal
    // run returns.
    PickResult = m_result;
    TfrmPicker::BtnOKClick();
}

void TfrmPublicSearch::BtnCancelClick()
{
    // Cancelling hands the dataset back too; PickConfirmed, kept by the base class, tells the
    // caller not to use it.
    PickResult = m_result;
    TfrmPicker::BtnCancelClick();
}

void TfrmPublicSearch::showEvent(QShowEvent *event)
{
    TfrmPicker::showEvent(event);
    // Runs after the base class handled the show, each time the window appears.
    m_filterBox->setFocus();
}

void TfrmPublicSearch::FormClose()
{
    // Only 确定 confirms: the window frame or Escape cancel like 取消.
    TfrmPicker::FormClose();
    // Set after the base close as well, so the frame and Escape, which bypass both buttons, still
    // leave PickResult on this result.
    PickResult = m_result;
}

bool TfrmPublicSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the value box finds the row; it does not confirm the dialog.
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Return and keypad Enter are consumed here, so the default button never sees them;
        // other keys fall through.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            forms::runGuarded([this] { LocateTypedValue(); });
            return true;
        }
    }
    return TfrmPicker::eventFilter(watched, event);
}

void TfrmPublicSearch::DBGrid1DblClick()
{
    // The code is read from field 0 of the current row, so an open, non-empty result with at least
    // one column is required.
    if (!m_result->isActive() || m_result->isEmpty() || m_result->fieldCount() == 0)
        return;
    const QString code = m_result->field(0)->asString();
    const QString caption = windowTitle();
    // The caption that SetupSearch set picks the window. 厂商 is tested first, so a caption naming
    // both opens the supplier window, and one naming neither does nothing.
    if (caption.contains(QStringLiteral("厂商")))
        ShowFormOnRecord(QStringLiteral("frmcsda"), QStringLiteral("csdh"), code);
    else if (caption.contains(QStringLiteral("客户")))
        ShowFormOnRecord(QStringLiteral("frmkhda"), QStringLiteral("khdh"), code);
}

} // namespace vestra
