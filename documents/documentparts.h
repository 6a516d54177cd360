#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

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

// The header of a document window (receipt, sale, transfer): editors bound
// to MastData on a grid in the window's header area, each with a label that
// takes its caption from the dictionary, code lists of the lookup module,
// and the barcode box.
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

// The looked-up columns of document lines, from the product archive and
// the code tables: ItemName, dwbh, dwmc, Ysmc, cmmc, gysdh, the product
// supplier's name under supplierNameField, cplb and cplbmc.
void AddProductLookupFields(db::DataSet *lines, const QString &supplierNameField);

// The line grid's columns in the given order: the line number and the
// barcode read-only, widths that show a 200-line document's figures without
// scrolling sideways, and the sums of quantity and amount in the footer.
void AddLineColumns(widgets::DBGrid *grid, const QStringList &fields);

} // namespace vestra
