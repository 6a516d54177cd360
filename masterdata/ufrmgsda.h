#pragma once
#include "framework/ufrmsingle.h"
#include <QHash>

namespace vestra::widgets {
class DBTextEdit;
}

namespace vestra {

// The company's own record (gsda), normally one row: every row is shown,
// whatever its use flag. There is nothing to search; a new row needs a code,
// and a code that exists already is refused by the table's key when the row
// is saved.
class Tfrmgsda : public TfrmSingle {
    Q_OBJECT
public:
    explicit Tfrmgsda(QWidget *parent = nullptr);

    // The labels keep their own captions rather than the dictionary's.
    QString LabelCaption(QLabel *label) const override;

    // The editor of a field of MastData ("dh", "mc", …), or null.
    widgets::DBTextEdit *editor(const QString &fieldName) const { return m_editors.value(fieldName); }

protected:
    // This window always opens at its designed place and size.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }
    void BtnSaveClick() override;

private:
    void buildContent();

    QHash<QString, widgets::DBTextEdit *> m_editors;
};

} // namespace vestra
