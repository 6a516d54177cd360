#include "documentprint.h"
#include "uformregistry.h"
#include "ufrmbase.h"
#include <QPointer>

namespace vestra {

void ShowDocumentReport(const QString &kind, bool design, bool price)
{
    const FormFactory factory = FindFormClass(QStringLiteral("TfrmFRPreport"));
    if (!factory)
        return;
    const QPointer<TfrmBase> window = factory(nullptr);
    if (auto *printWindow = dynamic_cast<DocumentReportWindow *>(window.data()))
        printWindow->ShowDocumentReport(kind, design, price);
    delete window.data();
}

} // namespace vestra
