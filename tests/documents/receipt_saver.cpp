// Saves large receipts through the receipt window again and again, new ones
// and modified ones, until it is killed: the workstation that dies in the
// middle of a save. Usage: receipt_saver <connection string> <lines>
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/ufrmrkd.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QApplication>
#include <QTextStream>
#include <QToolButton>
#include <cstdio>

using namespace vestra;

// argv[1] is the connection string and argv[2] the number of lines per new receipt.
int main(int argc, char **argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exits with 2 when either argument is missing.
    if (argc < 3)
        return 2;
    // A non-numeric count gives 0 from toInt, and new receipts then get no lines.
    const int lineCount = QString::fromLocal8Bit(argv[2]).toInt();
    createDMPublic();
    auto connection = std::make_unique<db::Connection>(QString::fromLocal8Bit(argv[1]));
    connection->open();
    // The connection is opened first, then handed over to DMPublic, which was created before.
    DMPublic->useConnection(std::move(connection));
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");
    createDMLookup();
    forms::MessageScript messages; // nothing may wait for a user

    auto *window = CreateForm<Tfrmrkd>();
    // The stock rows of warehouse 01 are read once, in a fixed order, and reused as the lines of
    // every new receipt.
    const auto products = OpenSql(QStringLiteral("select item,cmdh,ysdh from cpkc where ckdh='01' order by item,cmdh,ysdh"));
    // The loop never ends. Even rounds append a new receipt; odd rounds edit the receipt just
    // saved.
    for (int round = 0;; ++round) {
        const bool modify = round % 2 == 1;
        if (modify) {
            window->BtnEdit->click();
            for (window->Detaildata->first(); !window->Detaildata->eof(); window->Detaildata->next()) {
                window->Detaildata->edit();
                // Every line's quantity becomes round % 7 + 1; round 3 gives 4.
                window->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(round % 7 + 1));
                window->Detaildata->post();
            }
            // Rounds 1, 5, 9 and so on move the receipt to warehouse 02, and the other odd rounds
            // put it back in 01.
            window->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(round % 4 == 1 ? QStringLiteral("02")
                                                                                             : QStringLiteral("01"));
        } else {
            window->BtnAppend->click();
            window->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(QStringLiteral("01"));
            window->MastData->fieldByName(QStringLiteral("khcsdh"))->setAsString(QStringLiteral("S001"));
            products->first();
            // Stops at lineCount lines or at the end of the stock rows, whichever comes first;
            // quantities cycle 1 to 5.
            for (int i = 0; i < lineCount && !products->eof(); ++i, products->next()) {
                window->Detaildata->append();
                window->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(products->field(0)->asString());
                window->Detaildata->fieldByName(QStringLiteral("cmdh"))->setAsString(products->field(1)->asString());
                window->Detaildata->fieldByName(QStringLiteral("ysdh"))->setAsString(products->field(2)->asString());
                window->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(i % 5 + 1));
                window->Detaildata->post();
            }
        }
        window->BtnSave->click();
        // A master still in edit after BtnSave means the save did not go through; the messages
        // shown are printed and the program exits with 1.
        if (window->MastData->isEditing()) {
            QTextStream(stderr) << "save failed: " << messages.texts().join(QLatin1Char('\n')) << '\n';
            return 1;
        }
        // Printed once, after the first successful save, and flushed so a process reading stdout
        // sees it at once.
        if (round == 0) {
            std::puts("saving");
            std::fflush(stdout);
        }
    }
}
