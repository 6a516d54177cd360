/*
 * Builds the attendance-list window over ygkq, left-joined to ygda for each employee's name, along
 * with the export kinds and the extension rule declared beside it. FormCreate sets the period to
 * the first day of the current month through today and fills the employee box with a blank entry
 * followed by "number:name" items. 查询 rebuilds the statement from those controls through QuerySql
 * and reopens ADOYGKQ, which the read-only grid shows through DSYGKQ. 导出 asks for a file and a
 * kind, then ExportTo writes the grid's visible columns, in on-screen order, for every row through
 * sheet::writeTable.
 */
#include "ufrmykkq.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/sheet/sheetwriter.h"
#include "platform/widgets/dbgrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

const QList<AttendanceExportKind> &AttendanceExportKinds()
{
    // Built once, on the first call. This order is also the order of the export dialog's filters,
    // so a filter's index is its kind's index; index 0 (xlsx) is the fallback when the chosen
    // filter is not found.
    static const QList<AttendanceExportKind> kinds{
        {QStringLiteral("xlsx"), sheet::TableFormat::Xlsx}, {QStringLiteral("csv"), sheet::TableFormat::Csv},
        {QStringLiteral("htm"), sheet::TableFormat::Html},  {QStringLiteral("rtf"), sheet::TableFormat::Rtf},
        {QStringLiteral("txt"), sheet::TableFormat::Text},
    };
    return kinds;
}

QString WithExportExtension(const QString &fileName, const QString &extension)
{
    const QString suffix = QLatin1Char('.') + extension;
    // The match ignores case: "list" with "xlsx" becomes "list.xlsx", "List.XLSX" stays as it is,
    // and "list.csv" with "xlsx" becomes "list.csv.xlsx".
    return fileName.endsWith(suffix, Qt::CaseInsensitive) ? fileName : fileName + suffix;
}

namespace {

// The outer join keeps attendance rows whose dh has no ygda row, and their ygxm is null. Once an
// employee is chosen, QuerySql filters on D.dh, so such rows only appear when no employee is
// chosen.
const char *const kBaseSql = "select M.*,D.mc as ygxm from ygkq M left outer join ygda D on M.dh=d.dh";

} // namespace

Tfrmykkq::Tfrmykkq(QWidget *parent) : TfrmBase(QStringLiteral("frmykkq"), parent)
{
    setWindowTitle(QStringLiteral("员工上班考勤记录"));

    dtpFrom = new QDateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new QDateEdit(this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    // Both ends use the same yyyy-MM-dd form that QuerySql sends to the database.
    for (QDateEdit *date : {dtpFrom, dtpTo}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cmbEmployee = new QComboBox(this);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    // The box is editable but NoInsert, so typed text is never added as an item. QuerySql reads
    // currentText, so a typed number with no colon is used whole.
    cmbEmployee->setEditable(true);
    cmbEmployee->setMinimumWidth(160);
    cmbEmployee->setInsertPolicy(QComboBox::NoInsert);

    auto button = [this](const char *name, const QString &caption, const QString &icon) {
        auto *b = new QPushButton(QIcon(icon), caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    BtnQuery = button("BtnQuery", QStringLiteral("查询"), QStringLiteral(":/icons/search.svg"));
    BtnExport = button("BtnExport", QStringLiteral("导出"), QStringLiteral(":/icons/export.svg"));
    BtnExit = button("BtnExit", QStringLiteral("退出"), QStringLiteral(":/icons/exit.svg"));
    // Query and export run through forms::runGuarded; exit closes the window directly.
    connect(BtnQuery, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnQueryClick(); }); });
    connect(BtnExport, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnExportClick(); }); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });

    auto *criteria = new QHBoxLayout;
    criteria->setSpacing(6);
    criteria->addWidget(new QLabel(QStringLiteral("考勤时间从"), this));
    criteria->addWidget(dtpFrom);
    criteria->addWidget(new QLabel(QStringLiteral("到"), this));
    criteria->addWidget(dtpTo);
    criteria->addSpacing(12);
    criteria->addWidget(new QLabel(QStringLiteral("员工编号"), this));
    criteria->addWidget(cmbEmployee, 1);
    criteria->addSpacing(12);
    criteria->addWidget(BtnQuery);
    criteria->addWidget(BtnExport);
    criteria->addWidget(BtnExit);

    ADOYGKQ = new db::DataSet(&SharedConnection(), this);
    ADOYGKQ->setObjectName(QStringLiteral("ADOYGKQ"));
    ADOYGKQ->setLockMode(db::LockMode::Batch);
    DSYGKQ = new db::DataSource(ADOYGKQ, this);
    DBGridEh1 = new widgets::DBGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(DSYGKQ);
    // Multi-select is on so that BtnExportClick can highlight every row while it writes them.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setSortsByTitleClick(true);
    DBGridEh1->setMultiSelect(true);
    DBGridEh1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const struct {
        const char *field;
        const char *caption;
        int width;
    } columns[] = {{"dh", "员工编号", 90},  {"ygxm", "姓名", 120},    {"khrq", "考勤日期", 110},
                   {"sbsj", "上班时间", 90}, {"xbsj", "下班时间", 90}};
    // Each entry gives a field, a caption (converted from UTF-8) and a width. Only khrq then gets
    // a date display format.
    for (const auto &c : columns) {
        widgets::DBGridColumn *column = DBGridEh1->addColumn(QLatin1String(c.field));
        column->setCaption(QString::fromUtf8(c.caption));
        column->setWidth(c.width);
    }
    DBGridEh1->columnByField(QStringLiteral("khrq"))->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(criteria);
    layout->addWidget(DBGridEh1, 1);
    resize(760, 460);
}

void Tfrmykkq::FormCreate()
{
    const QDate today = QDate::currentDate();
    dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    dtpTo->setDate(today);
    // The blank first item means all employees, because QuerySql skips the employee condition when
    // the text is empty.
    cmbEmployee->addItem(QString());
    const auto employees = OpenSql(QStringLiteral("select * from ygda order by dh"));
    // Each item is "dh:mc", both parts trimmed, so QuerySql can cut the number back out at the
    // first colon.
    for (employees->first(); !employees->eof(); employees->next())
        cmbEmployee->addItem(employees->fieldByName(QStringLiteral("dh"))->asString().trimmed() + QLatin1Char(':')
                             + employees->fieldByName(QStringLiteral("mc"))->asString().trimmed());
    cmbEmployee->setCurrentIndex(0);
    TfrmBase::FormCreate();
}

QString Tfrmykkq::QuerySql() const
{
    // "1=1" lets every later condition begin with " and", whether or not the employee condition is
    // present.
    QString sql = QLatin1String(kBaseSql) + QStringLiteral(" where 1=1 ");
    const QString employee = cmbEmployee->currentText();
    if (!employee.isEmpty())
        sql += QStringLiteral(" and D.dh=") + db::QuotedStr(employee.section(QLatin1Char(':'), 0, 0));
    // Using >= and <= on the two formatted days keeps both ends of the period in the result.
    sql += QStringLiteral(" and khrq>=") + db::QuotedStr(dtpFrom->date().toString(QStringLiteral("yyyy-MM-dd")));
    sql += QStringLiteral(" and khrq<=") + db::QuotedStr(dtpTo->date().toString(QStringLiteral("yyyy-MM-dd")));
    return sql;
}

void Tfrmykkq::BtnQueryClick()
{
    // Closing first and then opening runs the new statement, so each 查询 replaces the rows shown.
    ADOYGKQ->close();
    ADOYGKQ->setSql(QuerySql());
    ADOYGKQ->open();
}

void Tfrmykkq::ExportTo(const QString &path, sheet::TableFormat format) const
{
    // The loop walks visual positions and maps each to a logical column, so columns dragged in the
    // header export in their on-screen order and hidden ones are left out. With no model, shown
    // stays empty and no rows are read.
    const QAbstractItemModel *model = DBGridEh1->model();
    const QHeaderView *header = DBGridEh1->horizontalHeader();
    QList<int> shown;
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!DBGridEh1->isColumnHidden(logical))
            shown.append(logical);
    }
    QStringList captions;
    for (const int column : std::as_const(shown))
        captions << model->headerData(column, Qt::Horizontal).toString();
    QList<QStringList> rows;
    // Every model row is read, not only the selected ones. Each cell is the text of the model's
    // display data.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        QStringList cells;
        for (const int column : std::as_const(shown))
            cells << model->index(row, column).data().toString();
        rows << cells;
    }
    // writeTable's sheet::SheetError is not caught here; BtnExportClick catches it and reports it.
    sheet::writeTable(path, format, captions, rows);
}

void Tfrmykkq::BtnExportClick()
{
    QFileDialog dialog(this, QStringLiteral("导出"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below, for the name really written
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    // Filters are "*.xlsx", "*.csv" and so on, in AttendanceExportKinds order.
    for (const AttendanceExportKind &kind : AttendanceExportKinds())
        filters << QStringLiteral("*.") + kind.extension;
    dialog.setNameFilters(filters);
    dialog.setDirectory(ExportFilePath(QString()));
    // The window title is offered as the file name.
    dialog.selectFile(windowTitle());
    if (forms::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // indexOf returns -1 when the selected filter is not in the list; qMax turns that into 0,
    // which selects xlsx.
    const qsizetype kindIndex = filters.indexOf(dialog.selectedNameFilter());
    const AttendanceExportKind kind = AttendanceExportKinds().value(qMax<qsizetype>(0, kindIndex));
    // With "*.csv" chosen and "list" typed, the path becomes "list.csv". Overwriting is checked
    // against this final path.
    const QString path = WithExportExtension(dialog.selectedFiles().constFirst(), kind.extension);
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path)
        && !forms::confirm(QStringLiteral("文件“%1”已经存在，是否覆盖它？").arg(shown)))
        return;
    // All rows stay selected while the file is written. The selection is cleared on both the
    // failure path and the success path.
    DBGridEh1->selectAll();
    try {
        ExportTo(path, kind.format);
    } catch (const sheet::SheetError &error) {
        DBGridEh1->clearSelection();
        forms::showError(QStringLiteral("导出数据失败，文件没有写成。\n") + error.message());
        return;
    }
    // The success message uses the native-separator form of the path that was written.
    ShowInfo(QStringLiteral("已成功导数据到文件“") + shown + QStringLiteral("”"));
    DBGridEh1->clearSelection();
}

} // namespace vestra
