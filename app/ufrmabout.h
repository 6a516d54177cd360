#pragma once
#include "framework/ufrmbase.h"

class QLabel;

namespace vestra {

// The about window (关于本软件): the program's name, its version and where
// to get help. It holds no data and keeps its designed size and place.
class TfrmAbout : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    static QString Version() { return QStringLiteral("1.0"); }

    QLabel *lblName = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblContact = nullptr;

protected:
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }
};

} // namespace vestra
