#include "ufrmpicker.h"
#include "common/runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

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
    connect(ButtonBox, &QDialogButtonBox::accepted, this, [this] { forms::runGuarded([this] { BtnOKClick(); }); });
    connect(ButtonBox, &QDialogButtonBox::rejected, this, [this] { forms::runGuarded([this] { BtnCancelClick(); }); });
}

void TfrmPicker::BtnOKClick()
{
    m_confirmed = true;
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

int TfrmPicker::RowStartingWith(const db::DataSet &data, const QString &text)
{
    if (text.isEmpty() || !data.isActive())
        return -1;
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
