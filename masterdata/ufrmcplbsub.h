#pragma once
#include "framework/categorycodes.h"
#include "framework/ufrmbase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vestra {

// The entry dialog of a product category (类别数据): the generated code
// (read-only), the name and the in-use flag. The window that opens it reads
// the entry after a confirmed run and writes it.
//
//   auto *dialog = CreateForm<Tfrmcplbsub>();
//   dialog->Setup(CategoryMode::AddSub, "001");   // may throw CategoryRefused
//   forms::ShowModalForm(dialog);
//   if (dialog->Confirmed()) SaveCategoryEntry(dialog->Entry());
//
// Components: edtdh, edtmc, chkflag "使用标识", BtnOK "确定(&O)",
// BtnCancel "取消(&C)".
class Tfrmcplbsub : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmcplbsub(QWidget *parent = nullptr);

    // Prepares the entry of the mode for the current node's code: a new code
    // for Add and AddSub, the stored name and flag for Chg.
    void Setup(CategoryMode mode, const QString &currentCode);
    // The entry with the name and flag as they stand.
    CategoryEntry Entry() const;
    // True once 确定 completed the entry.
    bool Confirmed() const { return m_confirmed; }

    // 确定 refuses an empty name and keeps the dialog open.
    void BtnOKClick();
    void BtnCancelClick();

    QLineEdit *edtdh = nullptr;
    QLineEdit *edtmc = nullptr;
    QCheckBox *chkflag = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    CategoryEntry m_entry;
    bool m_confirmed = false;
};

} // namespace vestra
