#pragma once
#include "ufrmbase.h"
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vestra::db {
class DataSet;
class DataSource;
class Field;
}
namespace vestra::widgets {
class DBGrid;
class DBGridColumn;
}

namespace vestra {

// Opens the window of a registered class ("T" + form number) as a normal
// (not MDI) window positioned on the record whose keyField equals the value
// in its `MastData` dataset, runs it modally and frees it. A window the user
// may not open is refused as the dispatcher refuses it (CheckOpenRight).
// Does nothing when the class is not registered. For windows opened from a
// modal dialog (the search dialog's customers and suppliers, the pickers'
// products) and the documents of a query window's rows.
void ShowFormOnRecord(const QString &formNo, const QString &keyField, const QString &value);

// Opens a window by form number through the dispatcher (OpenForm: rights
// check, one instance) and moves its `MastData` to the record whose keyField
// equals the value, unless that window is editing. The query windows open
// the sales documents and goods receipts of their rows so.
void OpenFormOnRecord(const QString &formNo, const QString &keyField, const QString &value);

// The ancestor of the read-only query and report windows.
//
// A descendant builds its condition boxes on Panel2 (or Panel3), and in its
// search handler writes the head statement into MemoMaster, sets SqlTail and
// ConditionCaption, and calls the base BtnSearchClick. The base translates
// the head's columns into captions, runs it, makes one grid column per
// result column (footer sums for decimal columns that are not prices), and
// brings back the user's remembered widths and positions.
//
// Components (object names): Panel1, Panel2 (tool bar, 47 high), BtnSearch
// "查询[&S]", BtnView "预览[&V]", BtnPrint "打印[P]", BtnClose "退出[&C]",
// Panel3 (hidden spare condition panel), DGmaster (the frame of the grid),
// DGmasterDBTableView1 (the read-only grid with its footer), DSMaster,
// MasterQuery, MemoMaster, cxTxtHJ "合计:".
class Tfrmorderquery : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmorderquery(const QString &formName = QStringLiteral("frmorderquery"), QWidget *parent = nullptr);
    ~Tfrmorderquery() override;

    db::DataSet *MasterQuery = nullptr;
    db::DataSource *DSMaster = nullptr;
    // One line describing the conditions of the last search (export title).
    QString ConditionCaption;
    // Appended untranslated after the translated head (empty: none).
    QString SqlTail;
    // Which product box asked for a product: 1 = edthh1, else edthh2.
    int PickTarget = 1;

    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnView = nullptr;
    QPushButton *BtnPrint = nullptr;
    QPushButton *BtnClose = nullptr;
    QFrame *DGmaster = nullptr;
    widgets::DBGrid *DGmasterDBTableView1 = nullptr;
    QPlainTextEdit *MemoMaster = nullptr;
    QLabel *cxTxtHJ = nullptr;

    // The base search. Descendants that replace it call it at the end.
    virtual void BtnSearchClick();
    // Both run BtnSearchClick in the base.
    virtual void BtnViewClick();
    virtual void BtnPrintClick();
    virtual void BtnCloseClick();
    // Shows the sales document, goods receipt or transfer whose number the
    // current row shows (columns captioned …销售单号… / …入库单号… /
    // …调拨单号…) modally on that
    // number, one after the other, and frees it (ShowFormOnRecord).
    virtual void DGmasterDBTableView1DblClick();
    // A product dialog reported back; empty in the base.
    virtual void ProductPicked();
    // The last search found its subject hidden by the price right and said so.
    bool subjectHidden() const { return m_subjectHidden; }

    // The statement a search runs: the translated head, and the tail after
    // one blank when the tail is not blank.
    static QString SearchStatementOf(const QString &translatedHead, const QString &tail);
    // Names of the generated columns: "TcxGDBCum" + the dictionary field name
    // behind each caption (the caption itself when none), with "_2", "_3"…
    // for a name already taken, so no two columns share a remembered layout.
    static QStringList GeneratedColumnNames(const QStringList &captions);

protected:
    void FormCreate() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Steps 4 to 6 of the search: one column per result field with the
    // given captions and names (the fields' names and GeneratedColumnNames of
    // them when empty), footer sums, the remembered layout, the resize rule.
    void ShowResultColumns(const QStringList &captions = {}, const QStringList &names = {});
    // Runs after every search that showed a result (descendants follow it).
    virtual void ResultShown() {}
    // The result column (alias or caption) that is the point of the window,
    // e.g. the profit of a profit report; empty: none. When the price right
    // hides it, the search says so and shows no rows (PriceRightMissingMessage).
    virtual QString SubjectColumn() const { return {}; }
    // The grid column showing the result field of that alias (or its caption).
    widgets::DBGridColumn *ResultColumn(const QString &alias) const;

private:
    bool m_subjectHidden = false;
    QWidget *m_footer = nullptr; // the grid's totals line, which "合计:" follows
    void buildColumns(const QStringList &captions, const QStringList &names);
};

} // namespace vestra
