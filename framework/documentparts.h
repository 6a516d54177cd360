#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace vestra::db {
enum class DataSetState;
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBButtonEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
}

namespace vestra {

class TfrmMulite;
class TfrmOrdMulite;
class TfrmSingle;

// The header of a document window (receipt, sale, transfer, stocktaking,
// adjustment, closing run): editors bound to MastData on a grid in the
// window's header area, each with a label that takes its caption from the
// dictionary, code lists of the lookup module, and the barcode box. The
// builder only holds pointers: a window may keep it to add to its header
// later.
class DocumentHeader {
public:
    explicit DocumentHeader(TfrmMulite *window);

    QGridLayout *layout() const { return m_layout; }

    // An editor of the header's field (named as the window's component).
    template <typename Editor>
    Editor *editor(const QString &name, const QString &field) const
    {
        auto *control = new Editor(m_area);
        control->setObjectName(name);
        control->setDataSource(m_source);
        control->setDataField(field);
        return control;
    }
    // A drop-down list of a code table of the lookup module (code dh, name mc).
    widgets::DBLookupComboBox *codeList(const QString &name, const QString &field, db::DataSet *list) const;
    // A remark box of a few lines; Tab leaves it.
    widgets::DBMemo *memo(const QString &name, const QString &field, int height = 46) const;
    // The barcode entry box (not stored).
    QLineEdit *barcodeBox(const QString &name) const;
    // Controls bound to the looked-up name show it again when its code changes.
    void followCode(const QString &codeField, const QString &nameField) const;

    // The editor at (row, column + 1) with its label at (row, column); the
    // label of a box of several lines, or of an editor aligned to the top,
    // stands at the top.
    QLabel *place(const QString &labelName, QWidget *editor, int row, int column, int columnSpan = 1,
                  Qt::Alignment alignment = {}) const;

private:
    QWidget *m_area;
    db::DataSource *m_source;
    QGridLayout *m_layout;
};

// A code box of a document header with a pick button. The button, or Enter
// in the box, opens the search dialog on the statement while the header is
// being added or modified; the first column of the confirmed row becomes
// the target field. With a check statement, leaving the box with a code that
// is not found exactly in that statement's first column brings the focus
// back and opens the pick again.
class HeaderPickBox : public QObject {
    Q_OBJECT
public:
    HeaderPickBox(TfrmSingle *window, widgets::DBButtonEdit *box, const QString &title, const QString &searchSql,
                  const QString &targetField, const QString &checkSql = {});

    void Pick();
    // True when the code is found (or empty, which the save asks for, or the
    // header is not being edited); otherwise reopens the pick.
    bool CheckCode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editing() const;
    TfrmSingle *m_window;
    widgets::DBButtonEdit *m_box;
    QString m_title, m_searchSql, m_targetField, m_checkSql;
};

// The barcode box of a document: Enter hands the trimmed text to the
// window's barcode entry; an accepted code empties the box, a refused one
// stays selected so the next scan replaces it. The box keeps the focus, so a
// clerk can scan one item after the other, and takes input only while the
// document is being added or modified.
class BarcodeBox : public QObject {
    Q_OBJECT
public:
    BarcodeBox(TfrmOrdMulite *window, QLineEdit *box);

    void Enter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(db::DataSetState state);
    TfrmOrdMulite *m_window;
    QLineEdit *m_box;
};

// The names of the looked-up columns of document lines. The receipt, sale
// and transfer use the defaults; the stocktaking windows and the adjustment
// name them as the stock tables do (StockColumns). An empty name leaves the
// column out; without supplierCode there is no supplier name either.
struct LineLookupNames {
    QString productName = QStringLiteral("ItemName");
    QString unitCode = QStringLiteral("dwbh");
    QString unitName = QStringLiteral("dwmc");
    QString colourName = QStringLiteral("Ysmc");
    QString sizeName = QStringLiteral("cmmc");
    QString supplierCode = QStringLiteral("gysdh");
    QString supplierName{};
    QString category = QStringLiteral("cplb");
    QString categoryName = QStringLiteral("cplbmc");

    // pm, dwdh, dwmc, ysmc, cmmc, cplb, cplbmc; no supplier.
    static LineLookupNames StockColumns();
};

// The looked-up columns of document lines, from the product archive and
// the code tables, in the order of LineLookupNames: the product's name and
// unit code by item, the unit's, colour's and size's names by their codes,
// the product's supplier and that supplier's name, the product's category
// and its name.
void AddProductLookupFields(db::DataSet *lines, const LineLookupNames &names);

// The line grid's columns in the given order: the line number and the
// barcode read-only, widths that show a 200-line document's figures without
// scrolling sideways (widths given here replace them), and the sums of the
// quantities (sl; book, counted and difference quantities kcsl, pdsl,
// yksl) and the amount je in the footer.
void AddLineColumns(widgets::DBGrid *grid, const QStringList &fields, const QHash<QString, int> &widths = {});

// Captions of line columns the dictionary does not name (no caption, or
// the field's own name).
void DefaultLineCaptions(db::DataSet *lines, std::initializer_list<std::pair<const char *, const char *>> captions);

} // namespace vestra
