// Not a test: saves pictures of the search dialog (a range search over the
// unit table) and of a query window with its totals line, on a fresh local
// database, for a look at the layout.
//   framework_screens <folder>   (offscreen or under Xvfb)
#include "common/runtime.h"
#include "framework/uformregistry.h"
#include "framework/ufrmorderquery.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "tests/support/screenshots.h"
#include "tests/support/shareddatamodule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

using namespace vestra;
using vestra::test::settle;

namespace {

// Closes the window through its own close path, then delivers the pending deferred deletes so the
// window is gone before the next picture is taken or main returns.
void closeAndFree(TfrmBase *window)
{
    window->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The output folder is read from the command line by the screenshot helper.
    const QString folder = test::pictureFolder(argc, argv);
    // Test mode and the registry file in the temporary directory keep the window bounds and
    // settings written by this run away from the user's own, and they vanish with the directory.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir scratch;
    settings::ScopedRegistryFile registry(scratch.filePath(QStringLiteral("registry.ini")));
    CurrentUserNo = QStringLiteral("admin");
    // A fresh local SQLite database backs both windows.
    test::SharedDataModule data(QStringLiteral("sqlite"));
    // Any message box shown during the run is collected here instead of waiting for a click; the
    // exit status at the end is 1 if any was shown.
    forms::MessageScript messages;

    // Units 代号 002 to 006.
    auto *search = CreateForm<TfrmPublicSearch>();
    search->SetupSearch(QStringLiteral("单位资料查询"), QStringLiteral("select dh,mc,flag from dw"));
    auto *field = search->findChild<QComboBox *>(QStringLiteral("cbField"));
    field->setCurrentIndex(field->findText(QStringLiteral("代号")));
    search->findChild<QComboBox *>(QStringLiteral("cbOperator"))->setCurrentIndex(5); // between
    search->findChild<QLineEdit *>(QStringLiteral("edtValue"))->setText(QStringLiteral("002"));
    // The second value field is the upper end of the range; the search runs before the dialog is
    // shown, so the picture already holds its results.
    search->findChild<QLineEdit *>(QStringLiteral("edtValue2"))->setText(QStringLiteral("006"));
    search->findChild<QPushButton *>(QStringLiteral("BtnSearch"))->click();
    search->show();
    // Lets layout and painting finish so grab() captures the finished window.
    settle();
    search->grab().save(folder + QStringLiteral("/search.png"));
    closeAndFree(search);

    // Stock of two warehouses, quantities with decimals.
    test::exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A1','999','999',10.5)"));
    test::exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A2','999','999',4)"));
    test::exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('02','A1','999','999',7.25)"));
    // The query text is put straight into the master memo and run through the search button's
    // handler, so the picture shows the rows inserted above with their decimal quantities.
    auto *query = CreateForm<Tfrmorderquery>(QStringLiteral("frmcpkccx"));
    query->MemoMaster->setPlainText(QStringLiteral(
        "select ckdh as ckmc, item, cksl as xssl, cksl*10 as xsje, cksl as xsdj, cksl as cxsl from cpkc"));
    query->BtnSearchClick();
    query->show();
    // The fixed size after show() keeps the picture the same size on every run.
    query->resize(707, 397);
    settle();
    query->grab().save(folder + QStringLiteral("/query.png"));
    closeAndFree(query);
    return messages.shown().isEmpty() ? 0 : 1;
}
