#include "documentprint.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "uformregistry.h"
#include <QPointer>
#include <QScopeGuard>

namespace vestra {

void ShowDocumentReport(const QString &kind, bool design, bool price)
{
    const FormFactory create = FindFormClass(QStringLiteral("TfrmFRPreport"));
    QPointer<TfrmBase> form = create ? create(nullptr) : nullptr;
    auto *report = dynamic_cast<DocumentReportWindow *>(form.data());
    if (!report) {
        delete form.data();
        forms::ShowInfo(QStringLiteral("该功能尚未提供。"));
        return;
    }
    // The window may already be gone when it closed itself during the run;
    // one that made itself an MDI child frees itself when it closes.
    const auto free = qScopeGuard([&form] {
        if (form && !forms::MdiHostOf(form))
            form->deleteLater();
    });
    report->ShowDocumentReport(kind, design, price);
}

} // namespace vestra
