#pragma once
#include "framework/ufrmorderquery.h"

namespace vestra {

// The profit of one document (单据利润): a modal dialog that runs the
// statement it is given (columns already under their dictionary captions)
// and shows one column per result field, as the query windows do: a footer
// sum on every decimal column but the prices, the widths the user left, and
// "合计:" at the left of the footer. Its one button 关闭[&C] closes it.
class TfrmXSLR : public Tfrmorderquery {
    Q_OBJECT
public:
    explicit TfrmXSLR(QWidget *parent = nullptr);

    // Runs the statement and shows its result. The title is the caller's
    // description of the statement; the dialog's caption stays "单据利润".
    void Setup(const QString &title, const QString &statement);
    QString Title;

protected:
    // A profit dialog without the profit says so.
    QString SubjectColumn() const override { return QStringLiteral("xslr"); }
};

} // namespace vestra
