#pragma once
#include "framework/ufrmbase.h"
#include "platform/sheet/tableexport.h"
#include <QDate>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// The attendance list of a period, for every employee or one: the export
// kinds and how a typed file name gets its extension, without the window.
struct AttendanceExportKind {
    QString extension; // "xlsx", "csv", …
    sheet::TableFormat format;
};
const QList<AttendanceExportKind> &AttendanceExportKinds();
// The file name with ".extension" appended unless it already ends so
// (compared without case).
QString WithExportExtension(const QString &fileName, const QString &extension);

// 员工上班考勤记录 (frmykkq): lists the sign-in and sign-out times that the
// login and the main window record in ygkq, for a period (both days
// included) and optionally one employee, and exports the list. It only reads.
// The list stays empty until 查询.
class Tfrmykkq : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmykkq(QWidget *parent = nullptr);

    // The statement 查询 runs for the period and the employee box.
    QString QuerySql() const;
    void BtnQueryClick();
    // Asks for a file and a kind, then writes the whole list.
    void BtnExportClick();
    // Writes the list to the file in the kind given; throws sheet::SheetError.
    void ExportTo(const QString &path, sheet::TableFormat format) const;

    QDateEdit *dtpFrom = nullptr;
    QDateEdit *dtpTo = nullptr;
    QComboBox *cmbEmployee = nullptr;
    QPushButton *BtnQuery = nullptr;
    QPushButton *BtnExport = nullptr;
    QPushButton *BtnExit = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *ADOYGKQ = nullptr;
    db::DataSource *DSYGKQ = nullptr;

protected:
    void FormCreate() override;
};

} // namespace vestra
