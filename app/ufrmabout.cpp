/*
 * Builds the about window in its constructor: three centred labels that can be selected with the
 * mouse, stacked in a column above a single 确定 button. The name label is drawn larger and bold.
 * The version text comes from the static Version(). Clicking the button closes the window through
 * the base class.
 */
#include "ufrmabout.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Creates a centred label owned by parent under the given object name, so a user can select and
// copy its text.
QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    shown->setAlignment(Qt::AlignCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return shown;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent) : TfrmBase(QStringLiteral("frmAbout"), parent)
{
    setWindowTitle(QStringLiteral("关于本软件"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    lblName = label(this, "lblName", QStringLiteral("Vestra 服装鞋业进销存管理系统"));
    QFont bigger = lblName->font();
    // Scales the inherited point size by 1.4, so a 10 pt font becomes 14 pt.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.4);
    bigger.setBold(true);
    lblName->setFont(bigger);
    lblVersion = label(this, "lblVersion", QStringLiteral("版本：%1").arg(Version()));
    lblContact = label(this, "lblContact",
                       QStringLiteral("技术支持与升级：请与为您安装本软件的经销商联系。\n"
                                      "使用中遇到问题时，请记下出现的提示文字和当时的操作。"));
    lblContact->setWordWrap(true);
    layout->addWidget(lblName);
    layout->addWidget(lblVersion);
    layout->addWidget(lblContact);
    layout->addStretch();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    // Only this click closes the window, because the button box's own accepted signal is left
    // unconnected.
    connect(ok, &QPushButton::clicked, this, [this] { closeWindow(); });
    layout->addWidget(buttons);
    resize(420, 240);
}

} // namespace vestra
