#pragma once
#include "common/dbhelpers.h"
#include "ufrmpicker.h"
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vestra::db {
class DataSet;
class DataSource;
enum class FieldType;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

class PickFilter;

// --- The condition of the search dialog, without the window ---------------

// How a typed value is written into the condition.
enum class SearchValueClass { None, Text, Number, Date };

// The operators of the condition row, in the order of the operator box.
enum class SearchOperator { Equal = 0, Greater, Less, NotEqual, Contains, Between };

// The class of a result field's type: text, number (integers, floats,
// decimals such as prices, bits) or date; None for any other type (the class
// of the previous search then stays in force).
SearchValueClass SearchClassOfType(db::FieldType type);

// The condition text for expression E, " and E = 'v'" and so on: every text
// or date value is quoted (quotes doubled); a number-class value must be a
// number and is written as a plain decimal. Throws SearchInputError when a
// number-class value is not a number.
struct SearchInputError {
    QString message;
};
QString SearchCondition(const QString &expression, SearchValueClass valueClass, SearchOperator op,
                        const QString &value, const QString &secondValue);

// The base statement with the condition (" and …"): written after the
// statement's own WHERE condition (one inside brackets does not count; an
// OR in it is bracketed first), else after " where 1=1 "; always ahead of
// GROUP BY and ORDER BY, and in every select of a union.
QString SearchStatement(const QString &baseSql, const QString &condition);

// The search statement for customers or suppliers: code (khdh / csdh),
// name, short name, country, address, telephone and fax. The short name is
// among the columns so that typing finds a partner by it.
QString PartnerSearchSql(Partner kind);

// --- The general search dialog ---------------------------------------------

// Shows the rows of any select statement under the dictionary's captions,
// narrows them by one condition, and hands the chosen row back through
// PickResult / PickConfirmed (common/runtime.h).
//
//   auto *dialog = CreateForm<TfrmPublicSearch>();
//   dialog->SetupSearch("厂商资料查询", "select khcsdh as csdh,mc from khcsda where khcsflag = 2 ");
//   forms::ShowModalForm(dialog);
//   if (PickConfirmed && PickResult && !PickResult->isEmpty()) code = PickResult->field(0)->asString();
//
// The search box on top (edtFilter) narrows the rows read to those in which a
// text column holds what is typed (PickFilter); Enter there takes the first
// of them (or the row whose code is the text) and confirms, Down moves into
// the grid.
//
// Components (object names): edtFilter, cbField (field box), cbOperator (等于 … 在...之间),
// edtValue, lblTo "到", edtValue2, BtnSearch "查询", BtnOK "确定[&Q]" (default),
// BtnCancel "取消[&C]", DBGrid1 (the result grid), MemoSql (hidden, the
// statement last run), ResultData / ResultDs (the result dataset and source).
class TfrmPublicSearch : public TfrmPicker {
    Q_OBJECT
public:
    explicit TfrmPublicSearch(QWidget *parent = nullptr);
    ~TfrmPublicSearch() override;

    // Sets the caption, remembers the base statement and shows every row
    // (a statement the server rejects shows its error; the grid stays empty).
    void SetupSearch(const QString &caption, const QString &baseSql);

    db::DataSet *ResultData() const { return m_result; }
    QString baseSql() const { return m_baseSql; }
    // The statement last run (as MemoSql shows it).
    QString lastStatement() const;

    // Builds the condition from the condition row and reruns the statement.
    // Refuses (message, nothing changes) when an operator is chosen without a
    // field, or a number-class value is not a number.
    virtual void BtnSearchClick();
    void BtnOKClick() override;
    void BtnCancelClick() override;
    // Moves to the first row where some field equals the typed text.
    void LocateTypedValue();
    // The grid's double-click: when the caption names 厂商 or 客户, the
    // supplier (frmcsda) or customer (frmkhda) window on the partner whose
    // code is the row's first column (ShowFormOnRecord, modally; nothing happens
    // while those windows are not registered).
    virtual void DBGrid1DblClick();

    PickFilter *Search = nullptr;

protected:
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runStatement(const QString &condition);
    void buildColumns();
    QString expressionOfCaption(const QString &caption) const;
    void operatorChanged();

    QLineEdit *m_filterBox = nullptr;
    QComboBox *m_field = nullptr;
    QComboBox *m_operator = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_value2 = nullptr;
    QLabel *m_to = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    widgets::DBGrid *m_grid = nullptr;
    db::DataSet *m_result = nullptr;
    db::DataSource *m_source = nullptr;
    QString m_baseSql;
    QString m_condition;
    SearchValueClass m_valueClass = SearchValueClass::None;
};

} // namespace vestra
