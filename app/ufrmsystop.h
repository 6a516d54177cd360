#pragma once
#include "framework/uformregistry.h"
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

    // Shows the buttons of the windows the user may open and hides the
    // others, with the arrows between shown steps and the groups that keep
    // a button.
    void showOpenable(const OpenRights &rights);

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
    // An arrow of the flow and the steps it joins.
    struct Arrow {
        QWidget *arrow;
        QWidget *from;
        QWidget *to;
    };
    QList<Arrow> m_arrows;
    // A row name or card and the buttons it holds.
    QList<QPair<QWidget *, QList<QWidget *>>> m_groups;
};

} // namespace vestra
