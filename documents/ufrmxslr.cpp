/*
 * Sets up the document-profit dialog with only its close button left visible. Setup loads a given
 * statement into the master query and shows its columns.
 */
#include "ufrmxslr.h"
#include "platform/db/dataset.h"
#include <QPlainTextEdit>
#include <QPushButton>

namespace vestra {

TfrmXSLR::TfrmXSLR(QWidget *parent) : Tfrmorderquery(QStringLiteral("frmXSLR"), parent)
{
    setWindowTitle(QStringLiteral("单据利润"));
    for (QWidget *unused : {static_cast<QWidget *>(BtnSearch), static_cast<QWidget *>(BtnView),
                            static_cast<QWidget *>(BtnPrint), static_cast<QWidget *>(MemoMaster)})
        unused->hide();
    BtnClose->setText(QStringLiteral("关闭[&C]"));
    BtnClose->setDefault(true);
    // Wide enough for the eleven columns of a sale at their first width.
    resize(1010, 430);
}

void TfrmXSLR::Setup(const QString &title, const QString &statement)
{
    ensureCreated();
    Title = title;
    MemoMaster->setPlainText(statement);
    // Closing the query first lets Setup run again on the same dialog. The statement is also kept
    // in the hidden memo.
    MasterQuery->close();
    MasterQuery->setSql(statement);
    MasterQuery->open();
    ShowResultColumns();
}

} // namespace vestra
