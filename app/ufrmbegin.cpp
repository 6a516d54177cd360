#include "ufrmbegin.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/forms/messages.h"
#include "ufrmlogin.h"
#include "ufrmselectserver.h"
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {
int displayTime = 2000;
} // namespace

void TfrmBegin::setDisplayTime(int milliseconds)
{
    displayTime = milliseconds;
}

// A plain frameless dialog rather than a splash-screen window: showing one
// of those runs pending events at once, which would connect before the
// modal run of the splash has even started.
TfrmBegin::TfrmBegin(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    initIcons();
    setObjectName(QStringLiteral("frmBegin"));
    setWindowTitle(QStringLiteral("衡衣服装鞋业管理软件"));
    setFixedSize(325, 213);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmBegin::Timer1Timer);
}

void TfrmBegin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Connect once the picture is on the screen.
    QTimer::singleShot(0, this, &TfrmBegin::FormShow);
}

void TfrmBegin::FormShow()
{
    // Whatever happens while connecting, the splash goes away on time;
    // ConnectedOK tells the main window how it went.
    forms::runGuarded([this] {
        createDMPublic();
        // The splash steps aside for the profile window and what follows it.
        DMPublic->chooseProfile = [this] {
            hide();
            ChooseConnectionProfile();
        };
        DMPublic->DataModuleCreate();
        RecreateLookupModule();
    });
    Timer1->start(displayTime);
}

void TfrmBegin::Timer1Timer()
{
    accept();
}

void TfrmBegin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();

    QLinearGradient background(area.topLeft(), area.bottomRight());
    background.setColorAt(0.0, QColor(0x1f, 0x4e, 0x79));
    background.setColorAt(1.0, QColor(0x2e, 0x86, 0xab));
    painter.fillRect(area, background);
    painter.setPen(QColor(255, 255, 255, 60));
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));

    const QRect iconRect(24, 40, 72, 72);
    QIcon(QStringLiteral(":/icons/app.svg")).paint(&painter, iconRect);

    QFont title = font();
    title.setPointSizeF(font().pointSizeF() * 1.6);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(110, 44, 205, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("衡衣服装鞋业管理软件"));

    QFont subtitle = font();
    subtitle.setPointSizeF(font().pointSizeF() * 1.3);
    painter.setFont(subtitle);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRect(110, 80, 205, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vestra  1.0"));

    painter.setFont(font());
    painter.setPen(QColor(255, 255, 255, 190));
    painter.drawText(QRect(0, 160, width(), 24), Qt::AlignCenter, QStringLiteral("正在连接数据库，请稍候……"));
}

} // namespace vestra
