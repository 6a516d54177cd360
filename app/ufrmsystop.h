#pragma once
#include "framework/ufrmbase.h"
#include <QHash>

namespace vestra {

namespace widgets {
class ImageButton;
}

// The desktop: a board of picture buttons for the daily work (receipt,
// transfer, sale, stocktaking, adjustment, costing, month-end closing), the
// report centre and the master-data and system windows. It holds no data;
// every button asks the main window's dispatcher for a form number.
// Its start-up and close replace the base's: no stored bounds or widths.
class TfrmSysTop : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSysTop(QWidget *parent = nullptr);

    // The form number each button opens, by button name.
    QString formNumberOf(const QString &buttonName) const { return m_formNumbers.value(buttonName); }
    QStringList buttonNames() const { return m_formNumbers.keys(); }

protected:
    void FormCreate() override;
    void FormClose() override;

private:
    // spec: button name, caption, picture, form number.
    widgets::ImageButton *addButton(QWidget *parent, const char *const spec[4]);
    QWidget *buildProcessArea();
    QWidget *buildReportCentre();
    QWidget *buildBottomStrip();

    QHash<QString, QString> m_formNumbers;
};

} // namespace vestra
