#pragma once
#include "framework/ufrmbase.h"
#include "framework/windowrights.h"
#include "warehouseclosing.h"
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// 结帐作业: generates the closing runs of one warehouse or of all (全部) at a
// closing date, and deletes the runs of the latest date. Each warehouse is
// closed in its own unit of work; at the end the window says which
// warehouses were closed and which were not, and why. The runs of a database
// error are also kept in a failure log in the user's data folder.
class Tfrmkcyj : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmkcyj(QWidget *parent = nullptr);
    ~Tfrmkcyj() override;

    QComboBox *CmbCK = nullptr;
    QLineEdit *DateEdtJZRQ = nullptr;
    QPushButton *BtnOutData = nullptr;
    QPushButton *BtnDel = nullptr;
    QPushButton *BtnExit = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    widgets::DBGrid *DGmaster = nullptr;
    db::DataSet *ADOJZZQBZB = nullptr;
    db::DataSource *DsJZZQBZB = nullptr;
    QStatusBar *StatusBar = nullptr;
    QProgressBar *PBar = nullptr;

    void BtnOutDataClick();
    void BtnDelClick();
    // The outcome of the last generation (for the summary and tests).
    QList<ClosingOutcome> LastOutcomes;

protected:
    void FormCreate() override;

private:
    std::optional<QDate> closingDate() const;
    QList<WarehouseClosing::Warehouse> chosenWarehouses() const;
    void openHistory();
    void setStatus(const QString &text);
    // Generating and deleting runs both need the edit right.
    void enableActions(bool idle);

    WindowRights m_rights;
};

} // namespace vestra
