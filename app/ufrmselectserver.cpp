/*
 * Lets the user keep the connection profiles of connect.ini in a five-column list read from the
 * file. New, delete and mark-as-default write the whole list back and reload it from the file, so
 * the list shows what the file now holds. The rows themselves are the source for each rewrite:
 * listedProfiles turns them back into profiles, with the connection field carried as data in a
 * hidden column. Choosing a row (button, double click or Enter) looks the profile up again in the
 * file by server and database. It then fills CurrentConnectionString, CurrentAccountSet and
 * CurrentDatabase and accepts the dialog; 退出 rejects it and leaves them unchanged.
 */
#include "ufrmselectserver.h"
#include "common/runtime.h"
#include "platform/forms/messages.h"
#include "platform/db/connection.h"
#include "ufrmconnectset.h"
#include "ufrmworkstation.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The pictures live in a static library: register them before the first use.
static void initIcons()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this helper sits above
    // namespace vestra and the constructor calls it.
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// The default column, in the words of the rest of the program.
const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Loads connect.ini, reporting a file that cannot be opened or created
// (the list is then empty).
QList<ConnectProfile> readProfiles()
{
    const ConnectProfileFile::Contents contents = ConnectProfileFile().load();
    // Any other status shows no message; the profiles are returned either way and are empty when
    // the file could not be read.
    if (contents.status == ConnectProfileFile::Status::CannotOpen)
        forms::ShowInfo(QStringLiteral("文件connect.ini不能打开！"));
    else if (contents.status == ConnectProfileFile::Status::CannotCreate)
        forms::ShowInfo(QStringLiteral("文件connect.ini不能创建！"));
    return contents.profiles;
}

} // namespace

TfrmSelectServer::TfrmSelectServer(QWidget *parent) : QDialog(parent)
{
    initIcons();
    setObjectName(QStringLiteral("frmSelectServer"));
    setWindowTitle(QStringLiteral("选择服务器连接"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setHeaderLabels({QStringLiteral("服务器"), QStringLiteral("帐套名称"), QStringLiteral("数据库"),
                                QStringLiteral("默认"), QStringLiteral("连接串")});
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(ServerColumn, 130); // wide enough for "host:port"
    ListView1->setColumnWidth(AccountSetColumn, 150);
    ListView1->setColumnWidth(DefaultColumn, 60);
    // Both hidden columns still carry data that listedProfiles reads back: the database as text,
    // the connection field as UserRole data.
    ListView1->setColumnHidden(DatabaseColumn, true);
    ListView1->setColumnHidden(ConnectionColumn, true);
    // A double click on a profile is the same as 选择.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { forms::runGuarded([this] { BtnSelectClick(); }); });

    // Each button's click runs a member handler through a pointer to member, wrapped in
    // forms::runGuarded the same way as the double click on the list.
    auto makeButton = [this](const char *name, const QString &caption, const QString &icon,
                             void (TfrmSelectServer::*handler)()) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(22, 22));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumWidth(58);
        connect(button, &QToolButton::clicked, this, [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); });
        return button;
    };
    BtnNew = makeButton("BtnNew", QStringLiteral("新建[&N]"), QStringLiteral(":/icons/add.svg"), &TfrmSelectServer::BtnNewClick);
    BtnDelete = makeButton("BtnDelete", QStringLiteral("删除[&D]"), QStringLiteral(":/icons/delete.svg"), &TfrmSelectServer::BtnDeleteClick);
    BtnDefault = makeButton("BtnDefault", QStringLiteral("置为默认"), QStringLiteral(":/icons/audit.svg"), &TfrmSelectServer::BtnDefaultClick);
    BtnSelect = makeButton("BtnSelect", QStringLiteral("选择[&S]"), QStringLiteral(":/icons/arrow-right.svg"), &TfrmSelectServer::BtnSelectClick);
    BtnImport = makeButton("BtnImport", QStringLiteral("导入[&I]"), QStringLiteral(":/icons/receipt.svg"), &TfrmSelectServer::BtnImportClick);
    BtnImport->setToolTip(QStringLiteral("导入服务器电脑导出的连接文件，增加一个连接到服务器的帐套"));
    BtnWorkstation = makeButton("BtnWorkstation", QStringLiteral("工作站[&W]"), QStringLiteral(":/icons/company.svg"), &TfrmSelectServer::BtnWorkstationClick);
    BtnWorkstation->setToolTip(QStringLiteral("增加工作站：让店里的其他电脑连接所选帐套的数据库服务器"));
    BtnExit = makeButton("BtnExit", QStringLiteral("退出[&E]"), QStringLiteral(":/icons/exit.svg"), &TfrmSelectServer::BtnExitClick);

    auto *panel = new QHBoxLayout;
    panel->setContentsMargins(6, 2, 6, 4);
    panel->setSpacing(2);
    // This loop sets the on-screen order, not the order the buttons were made in; stretch 1 makes
    // the seven share the width evenly.
    for (QToolButton *button : {BtnNew, BtnImport, BtnDelete, BtnDefault, BtnWorkstation, BtnSelect, BtnExit})
        panel->addWidget(button, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListView1, 1);
    // Shown while there is no profile: what to do first.
    lblHint = new QLabel(QStringLiteral("还没有帐套。请按“新建”：选“本地数据库”在本机建立帐套，"
                                        "或选服务器并填写连接已有的帐套；店里已有服务器时，按“导入”导入服务器电脑导出的连接文件。"
                                        "建好后即可登录。"),
                         this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setContentsMargins(8, 6, 8, 6);
    // Stays hidden until loadList finds no profile.
    lblHint->hide();
    layout->addWidget(lblHint);
    layout->addLayout(panel);

    setMinimumSize(370, 300);
    resize(470, 300);
}

void TfrmSelectServer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show (the window system showing the window again, for example after
    // minimising) skips the reload, so the user's selection survives; only shows the program
    // causes read connect.ini again.
    if (event->spontaneous())
        return;
    loadList();
    // A fresh machine has no profile yet: the next step is 新建.
    if (ListView1->topLevelItemCount() == 0)
        BtnNew->setFocus();
    else
        ListView1->setFocus();
}

void TfrmSelectServer::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter never reach QDialog, so they never accept the dialog through a default
    // button: a focused tool button is clicked, the focused list runs 选择, and anywhere else the
    // key does nothing.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto *button = qobject_cast<QToolButton *>(focusWidget()))
        button->click();
    else if (focusWidget() == ListView1)
        BtnSelect->click();
}

// Fills the list from connect.ini and selects the default profile (the first
// one when none is marked), so that 选择 takes what start-up would take.
void TfrmSelectServer::loadList()
{
    ListView1->clear();
    // current holds the row of the first marked profile. Example: A (unmarked), B (marked), C
    // (marked) give current = 1, B shows as default, C does not, and B is selected; with no marked
    // profile current stays -1 and qMax selects row 0.
    int current = -1;
    const QList<ConnectProfile> profiles = readProfiles();
    for (const ConnectProfile &profile : profiles) {
        auto *item = new QTreeWidgetItem(ListView1);
        item->setText(ServerColumn, profile.serverName);
        item->setText(AccountSetColumn, profile.accountSetName);
        item->setText(DatabaseColumn, profile.databaseName);
        // Start-up takes the first marked profile: only that one shows as default.
        item->setText(DefaultColumn, profile.isDefault && current < 0 ? Yes : No);
        item->setData(ConnectionColumn, Qt::UserRole, profile.connectionField);
        if (current < 0 && profile.isDefault)
            current = ListView1->topLevelItemCount() - 1;
    }
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(qMax(current, 0)));
    lblHint->setVisible(ListView1->topLevelItemCount() == 0);
}

QList<ConnectProfile> TfrmSelectServer::listedProfiles() const
{
    // Built from the rows, not the file, so a removed row or a moved default mark is exactly what
    // gets written; isDefault comes from the shown text, and loadList and BtnDefaultClick leave at
    // most one row showing it.
    QList<ConnectProfile> result;
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(row);
        ConnectProfile profile;
        profile.serverName = item->text(ServerColumn);
        profile.accountSetName = item->text(AccountSetColumn);
        profile.databaseName = item->text(DatabaseColumn);
        profile.isDefault = item->text(DefaultColumn) == Yes;
        profile.connectionField = item->data(ConnectionColumn, Qt::UserRole).toByteArray();
        result.append(profile);
    }
    return result;
}

int TfrmSelectServer::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    // -1 when nothing is selected; with single selection the first selected item is the only one.
    return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.first());
}

void TfrmSelectServer::rewriteFromList()
{
    // A failed write is reported and the list is still reloaded, so it then shows the file's old
    // contents instead of the edit.
    if (!ConnectProfileFile().rewrite(listedProfiles()))
        forms::ShowInfo(QStringLiteral("文件connect.ini不能打开！"));
    loadList();
}

void TfrmSelectServer::BtnNewClick()
{
    // Taken before the dialog runs, so it tells whether the list was empty when 新建 was pressed.
    const bool firstProfile = ListView1->topLevelItemCount() == 0;
    Tfrmconnectset dialog(this);
    if (forms::execModal(dialog) != QDialog::Accepted)
        return; // cancelled or never connected: nothing is stored
    ConnectProfile profile;
    profile.accountSetName = dialog.EdtZTMC->text();
    profile.serverName = dialog.edtserver->text();
    profile.databaseName = dialog.edtdatabase->text();
    profile.isDefault = true;
    profile.setConnectionString(dialog.testedConnectionString());
    // The new profile is the one default: the others lose their marks.
    QList<ConnectProfile> profiles = listedProfiles();
    for (ConnectProfile &other : profiles)
        other.isDefault = false;
    profiles.append(profile);
    // A failed write is reported, but the current account set and database below are still set
    // from the tested profile.
    if (!ConnectProfileFile().rewrite(profiles))
        forms::ShowInfo(QStringLiteral("文件connect.ini不能打开！"));
    // The tested profile is the one in use now, as if it had been selected.
    CurrentAccountSet = profile.accountSetName.trimmed();
    CurrentDatabase = profile.databaseName.trimmed();
    loadList();
    // The new profile was appended last, so the last row is the one just created.
    if (const int rows = ListView1->topLevelItemCount(); rows > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(rows - 1));
    BtnSelect->setFocus();
    // The first account set of a new installation is the one to use: go on to the login.
    if (firstProfile && ListView1->topLevelItemCount() == 1)
        BtnSelectClick();
}

void TfrmSelectServer::BtnDeleteClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = ListView1->topLevelItem(row)->text(AccountSetColumn);
    if (!forms::confirm(QStringLiteral("确定要删除帐套“%1”的连接吗？\n（只删除连接，不删除数据库。）").arg(name)))
        return;
    // The row leaves the list first and rewriteFromList writes the rest; if it was the default
    // row, no profile keeps the mark and the reload selects row 0.
    delete ListView1->takeTopLevelItem(row);
    rewriteFromList();
}

void TfrmSelectServer::BtnDefaultClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Exactly one row shows as default after this loop, so the file written gets exactly one
    // marked profile.
    for (int other = 0; other < ListView1->topLevelItemCount(); ++other)
        ListView1->topLevelItem(other)->setText(DefaultColumn, other == row ? Yes : No);
    rewriteFromList();
    // The reload replaced every item, so the row is selected again by its index.
    ListView1->setCurrentItem(ListView1->topLevelItem(row));
}

void TfrmSelectServer::BtnSelectClick()
{
    if (ListView1->topLevelItemCount() == 0) {
        forms::ShowInfo(QStringLiteral("请先设置与服务器数据库连接！"));
        return;
    }
    const int row = selectedRow();
    if (row < 0) {
        forms::ShowInfo(QStringLiteral("请选择一个连接服务器！"));
        return;
    }
    // The row supplies only server and database; the connection string comes from the file, and
    // two profiles with the same server and database both resolve to the first of them in the
    // file, with that record's account set name.
    const QString server = ListView1->topLevelItem(row)->text(ServerColumn);
    const QString database = ListView1->topLevelItem(row)->text(DatabaseColumn);
    // The file decides: the first record of that server and database.
    const QList<ConnectProfile> profiles = readProfiles();
    for (const ConnectProfile &profile : profiles) {
        if (profile.serverName == server && profile.databaseName == database) {
            CurrentConnectionString = profile.connectionString();
            CurrentAccountSet = profile.accountSetName;
            CurrentDatabase = profile.databaseName;
            accept();
            return;
        }
    }
    // Reached when no record in the file matches the row's server and database.
    forms::ShowInfo(QStringLiteral("请选择一个连接服务器！"));
}

void TfrmSelectServer::BtnImportClick()
{
    const bool firstProfile = ListView1->topLevelItemCount() == 0;
    // ImportConnectionFile stores the profile in connect.ini itself; here only whether it returned
    // one matters, and the list is then reloaded from the file.
    const std::optional<ConnectProfile> imported = ImportConnectionFile(this);
    if (!imported)
        return;
    loadList();
    BtnSelect->setFocus();
    // Joining the shop is the first thing a new workstation does: go on to the login.
    if (firstProfile && ListView1->topLevelItemCount() == 1)
        BtnSelectClick();
}

void TfrmSelectServer::BtnWorkstationClick()
{
    const int row = selectedRow();
    if (row < 0) {
        forms::ShowInfo(QStringLiteral("请选择一个连接服务器！"));
        return;
    }
    // listedProfiles keeps list order, so the selected row index picks that row's profile.
    const ConnectProfile profile = listedProfiles().at(row);
    // Only a PostgreSQL profile can be shared with other computers; any other backend gets a
    // message and no window.
    if (db::ConnectionString::backendOf(profile.connectionString()) != db::Backend::PostgreSQL) {
        forms::ShowInfo(QStringLiteral("帐套“%1”是本地数据库，只能在本机使用。\n"
                                       "要让几台电脑共用一个帐套，请用 PostgreSQL 数据库服务器（安装程序可以建立）。")
                            .arg(profile.accountSetName));
        return;
    }
    Tfrmworkstation window(profile, this);
    forms::execModal(window);
}

void TfrmSelectServer::BtnExitClick()
{
    reject();
}

void ChooseConnectionProfile()
{
    // The result is not checked: selecting already puts the profile into the current connection
    // values before the dialog closes.
    TfrmSelectServer window;
    forms::execModal(window);
}

} // namespace vestra
