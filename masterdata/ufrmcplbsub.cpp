/*
 * Builds the category entry dialog: a read-only code, a name capped at the column width, and an
 * in-use flag. Setup fills these fields from PrepareCategoryEntry. Entry() then returns that
 * prepared entry with the name and flag as they stand. 确定 validates the name before marking the
 * run confirmed and closing as accepted; 取消 closes as rejected.
 */
#include "ufrmcplbsub.h"
#include "platform/forms/messages.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// cplb.mc is varchar(20).
constexpr int NameLength = 20;

} // namespace

Tfrmcplbsub::Tfrmcplbsub(QWidget *parent) : TfrmBase(QStringLiteral("frmcplbsub"), parent)
{
    setWindowTitle(QStringLiteral("类别数据"));

    edtdh = new QLineEdit(this);
    edtdh->setObjectName(QStringLiteral("edtdh"));
    edtdh->setReadOnly(true);
    edtmc = new QLineEdit(this);
    edtmc->setObjectName(QStringLiteral("edtmc"));
    edtmc->setMaxLength(NameLength);
    chkflag = new QCheckBox(QStringLiteral("使用标识"), this);
    chkflag->setObjectName(QStringLiteral("chkflag"));
    // Checked only as a starting value; Setup replaces it with the prepared entry's flag.
    chkflag->setChecked(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("编号"), edtdh);
    fields->addRow(QStringLiteral("名称"), edtmc);
    fields->addRow(QString(), chkflag);

    BtnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Not auto-default, so focusing 取消 does not steal Enter from 确定.
    BtnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(300, 150);

    connect(BtnOK, &QPushButton::clicked, this, [this] { RunCategoryCommand([this] { BtnOKClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnCancelClick(); }); });
}

void Tfrmcplbsub::Setup(CategoryMode mode, const QString &currentCode)
{
    m_entry = PrepareCategoryEntry(mode, currentCode);
    // Cleared so a dialog set up again does not still report an earlier confirmation.
    m_confirmed = false;
    edtdh->setText(m_entry.code);
    edtmc->setText(m_entry.name);
    chkflag->setChecked(m_entry.inUse);
}

CategoryEntry Tfrmcplbsub::Entry() const
{
    CategoryEntry entry = m_entry;
    // Trimmed only here; the field keeps what was typed, e.g. "  Shirts " comes out as "Shirts".
    entry.name = edtmc->text().trimmed();
    entry.inUse = chkflag->isChecked();
    return entry;
}

void Tfrmcplbsub::BtnOKClick()
{
    // If this check throws, the lines below are skipped: m_confirmed stays false and no modal
    // result is set.
    CheckCategoryName(edtmc->text());
    m_confirmed = true;
    setModalResult(QDialog::Accepted);
}

void Tfrmcplbsub::BtnCancelClick()
{
    m_confirmed = false;
    setModalResult(QDialog::Rejected);
}

} // namespace vestra
