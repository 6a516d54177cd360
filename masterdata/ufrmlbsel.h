#pragma once
#include "framework/ufrmbase.h"
#include <QString>
#include <optional>

class QTreeWidget;

namespace vestra {

// A category the picker handed back.
struct CategoryChoice {
    QString code;
    QString name;
};

// The category picker (产品类别资料): the category tree, read-only. Double-
// clicking a node, or Enter on it, chooses it (any level) and closes the
// picker; closed otherwise, nothing is chosen.
//
//   if (const auto choice = Tfrmlbsel::PickCategory()) box->setText(choice->name), code = choice->code;
//
// Components: TreeView1.
class Tfrmlbsel : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmlbsel(QWidget *parent = nullptr);

    // Runs a picker modally and frees it; the chosen category, if any.
    static std::optional<CategoryChoice> PickCategory();

    // Set when a node was chosen, with its code and name.
    bool Chosen = false;
    QString ChosenCode;
    QString ChosenName;

    // Chooses the current node and closes the picker.
    void ChooseCurrentNode();

    QTreeWidget *TreeView1 = nullptr;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vestra
