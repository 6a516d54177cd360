/*
 * Base of the picker dialogs: it builds the OK and Cancel buttons and helpers that descendants use
 * to make a search box, a grid of named fields, a category tree and the tree-beside-list layout.
 * OK, Cancel and Enter on the list end the dialog through setModalResult. A picker made with
 * reportsPick also writes its answer to the shared PickConfirmed when a button is clicked and
 * again when it closes. RowStartingWith finds the row whose display text begins with typed text.
 */
#include "ufrmpicker.h"
#include "common/runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "ufrmorderquery.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

TfrmPicker::TfrmPicker(const QString &formName, QWidget *parent, bool reportsPick)
    : TfrmBase(formName, parent), m_reportsPick(reportsPick)
{
    ButtonBox = new QDialogButtonBox(this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    BtnOK = new QPushButton(QStringLiteral("确 定(&Y)"), ButtonBox);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("取 消(&C)"), ButtonBox);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    ButtonBox->addButton(BtnOK, QDialogButtonBox::AcceptRole);
    ButtonBox->addButton(BtnCancel, QDialogButtonBox::RejectRole);
    // Enter belongs to the list and the search box, never to a default button.
    for (QPushButton *button : {BtnOK, BtnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Both button handlers run inside forms::runGuarded rather than being called directly from the
    // signal.
    connect(ButtonBox, &QDialogButtonBox::accepted, this, [this] { forms::runGuarded([this] { BtnOKClick(); }); });
    connect(ButtonBox, &QDialogButtonBox::rejected, this, [this] { forms::runGuarded([this] { BtnCancelClick(); }); });
}

void TfrmPicker::BtnOKClick()
{
    // m_confirmed keeps the last button's answer, and FormClose copies it again after the base
    // close.
    m_confirmed = true;
    // Only a picker built with reportsPick writes the shared PickConfirmed; others leave it as it
    // was.
    if (m_reportsPick)
        PickConfirmed = true;
    setModalResult(QDialog::Accepted);
}

void TfrmPicker::BtnCancelClick()
{
    m_confirmed = false;
    if (m_reportsPick)
        PickConfirmed = false;
    setModalResult(QDialog::Rejected);
}

void TfrmPicker::FormClose()
{
    TfrmBase::FormClose();
    if (m_reportsPick)
        PickConfirmed = m_confirmed;
}

bool TfrmPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return or Enter on the grid registered by makeList is caught; the m_list test covers a
    // picker that never made a list, and all other keys and widgets go to the base filter.
    if (watched == m_list && m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            forms::runGuarded([this] { ListEnter(); });
            // Returning true consumes the key, so the grid never acts on Enter itself.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmPicker::ListEnter()
{
    // In the base, Enter on the list accepts the dialog just like OK; descendants may override
    // ListEnter.
    BtnOKClick();
}

QLineEdit *TfrmPicker::makeSearchBox(const QString &placeholder)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("edtSearch"));
    box->setPlaceholderText(placeholder);
    box->setClearButtonEnabled(true);
    // No callback is passed, so this box only has its typing upper-cased.
    MakeUpperCaseSearch(box, {});
    return box;
}

widgets::DBGrid *TfrmPicker::makeList(db::DataSource *source, const QStringList &fields)
{
    auto *list = new widgets::DBGrid(this);
    list->setObjectName(QStringLiteral("DBGrid1"));
    list->setDataSource(source);
    for (const QString &name : fields) {
        // Each field becomes a visible column captioned with its own name and 90 pixels wide.
        widgets::DBGridColumn *column = list->addColumn(name, name);
        column->setVisible(true);
        column->setWidth(90);
    }
    // m_list holds only the most recently made grid, so only that grid's Enter reaches ListEnter.
    list->installEventFilter(this);
    m_list = list;
    return list;
}

QTreeWidget *TfrmPicker::makeTree()
{
    auto *tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    return tree;
}

void TfrmPicker::addSearchBox(QHBoxLayout *row, QLineEdit *box)
{
    auto *label = new QLabel(QStringLiteral("查找"), this);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
}

void TfrmPicker::addListColumn(QVBoxLayout *column, QLayout *tools, QWidget *list)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The button box moves under the list, pushed to the right by the stretch.
    buttons->addWidget(ButtonBox);
    column->addLayout(tools);
    column->addWidget(list, 1);
    column->addLayout(buttons);
}

void TfrmPicker::layOutBesideTree(QTreeWidget *tree, QLayout *tools, QWidget *list, const QList<int> &sizes)
{
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    addListColumn(rightLayout, tools, list);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(tree);
    splitter->addWidget(right);
    // On resize the list side takes the extra width and the tree keeps its own; sizes gives the
    // starting widths.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes(sizes);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

void TfrmPicker::ShowProduct(const QString &item)
{
    ShowFormOnRecord(QStringLiteral("frmcpdawh"), QStringLiteral("item"), item);
}

int TfrmPicker::RowStartingWith(const db::DataSet &data, const QString &text)
{
    // Empty text or a closed dataset finds nothing and returns -1.
    if (text.isEmpty() || !data.isActive())
        return -1;
    // Fields are searched one at a time, each through all rows, so an earlier field wins. If field
    // 0 matches at row 5 and field 1 at row 1, the result is 5.
    for (const db::Field *field : data.fields()) {
        if (field->type() == db::FieldType::Bool)
            continue; // "True"/"False" is no text anyone types
        for (int row = 0; row < data.recordCount(); ++row) {
            if (data.displayText(row, field->index()).startsWith(text, Qt::CaseInsensitive))
                return row;
        }
    }
    return -1;
}

void TfrmPicker::MakeUpperCaseSearch(QLineEdit *box, const std::function<void()> &edited)
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box, edited](const QString &text) {
        // setText puts the cursor at the end, so its position is restored. setText does not emit
        // textEdited, so the handler does not run again.
        if (text != text.toUpper()) {
            const int cursor = box->cursorPosition();
            box->setText(text.toUpper());
            box->setCursorPosition(cursor);
        }
        if (edited)
            forms::runGuarded(edited);
    });
}

} // namespace vestra
