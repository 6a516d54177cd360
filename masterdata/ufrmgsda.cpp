/*
 * Builds the single-record window over gsda as a grid of labelled text editors bound to MastDs,
 * one per company field, placed from a table of field, caption and cell. KeepCodeOnceAdded lets dh
 * be typed only while a row is being added. Saving a new row first pushes every editor's typed
 * text into its field, then refuses an empty dh before TfrmSingle's own save runs. The labels
 * report their own text as their caption.
 */
#include "ufrmgsda.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "ufrmpartner.h"
#include <QGridLayout>
#include <QLabel>

namespace vestra {

Tfrmgsda::Tfrmgsda(QWidget *parent) : TfrmSingle(QStringLiteral("frmgsda"), parent)
{
    setWindowTitle(QStringLiteral("公司档案"));
    MastData->setSql(QStringLiteral("select * from gsda"));
    MastData->setFiltered(false);
    // No search statement: the search button does nothing.

    KeepCodeOnceAdded(*MastData, QStringLiteral("dh"));

    // Built after the dataset is configured, because each editor binds to MastDs by field name.
    buildContent();
}

void Tfrmgsda::buildContent()
{
    auto *fields = new QGridLayout(contentArea());
    fields->setContentsMargins(16, 14, 16, 14);
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    // Each entry puts its label at (row, column) and the editor one column to the right, spanning
    // span columns; 地址 at column 0 with span 3 fills columns 1 through 3.
    const struct {
        const char *field;
        const char *caption;
        int row, column, span;
    } form[] = {
        {"dh", "编号", 0, 0, 1},      {"mc", "名称", 0, 2, 1},   {"lxr", "联系人", 1, 0, 1}, {"tel", "电话", 1, 2, 1},
        {"sj", "手机", 2, 0, 1},      {"fax", "传真", 2, 2, 1},  {"email", "Email", 3, 0, 1}, {"net", "网址", 3, 2, 1},
        {"address", "地址", 4, 0, 3}, {"zip", "邮编", 5, 0, 1},
    };
    for (const auto &item : form) {
        const QString field = QLatin1String(item.field);
        auto *edit = new widgets::DBTextEdit(contentArea());
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setDataSource(MastDs);
        edit->setDataField(field);
        // Kept by field name so editor() can find the dh box to focus when a save is refused.
        m_editors.insert(field, edit);
        auto *label = new QLabel(QString::fromUtf8(item.caption), contentArea());
        label->setObjectName(QStringLiteral("lbl") + field);
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, item.row, item.column);
        fields->addWidget(edit, item.row, item.column + 1, 1, item.span);
    }
    // Editor columns 1 and 3 share the spare width; column 2 holds the right-hand labels; row 6,
    // just below the last row used (5), takes the spare height so the fields stay at the top.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setColumnMinimumWidth(2, 60);
    fields->setRowStretch(6, 1);
}

void Tfrmgsda::BtnSaveClick()
{
    if (MastData->state() == db::DataSetState::Insert) {
        // Stored first, or a dh still sitting in the focused editor would count as empty.
        StoreTypedValues(this);
        if (MastData->fieldByName(QStringLiteral("dh"))->asString().trimmed().isEmpty()) {
            forms::showError(QStringLiteral("编号不能为空！"));
            editor(QStringLiteral("dh"))->setFocus();
            return;
        }
    }
    // Edits of existing rows skip the empty-code test because dh is read-only for them.
    TfrmSingle::BtnSaveClick();
}

QString Tfrmgsda::LabelCaption(QLabel *label) const
{
    return label->text();
}

} // namespace vestra
