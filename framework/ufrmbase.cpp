#include "ufrmbase.h"
#include "common/numberformats.h"
#include "common/pricerights.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "gridlayoutstore.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/db/field.h"
#include "platform/forms/accessiblenames.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "platform/widgets/dataaware.h"
#include "platform/widgets/numberformat.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbgridfooter.h"
#include "platform/widgets/gridlayout.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTableView>

namespace vestra {

namespace {

// Windows that are open (not yet agreed to close), for naming new ones.
QList<TfrmBase *> &openWindows()
{
    static QList<TfrmBase *> windows;
    return windows;
}

// The form number, or with "_1", "_2", … when a window of that name is open.
// Component names compare without case.
QString uniqueWindowName(const QString &formName)
{
    QSet<QString> taken;
    for (const TfrmBase *window : openWindows()) {
        if (!window->isClosing())
            taken.insert(window->objectName().toLower());
    }
    QString name = formName;
    for (int suffix = 1; taken.contains(name.toLower()); ++suffix)
        name = formName + QLatin1Char('_') + QString::number(suffix);
    return name;
}

db::Connection *testConnection = nullptr;
bool testConnectionSet = false;

// Places the totals caption under a grid: 20 pixels above its bottom edge, 40
// when the columns are wider than the window (room for the scroll bar).
void placeTotalsCaption(QWidget *caption, const QWidget *grid, int columnWidthSum, int windowWidth)
{
    // A grid with its own totals line may have a scroll bar under it
    // however wide its columns are (a chart beside it): the caption goes
    // into that line.
    for (const auto *view : grid->findChildren<const widgets::DBGrid *>())
        if (PlaceCaptionInFooter(caption, view))
            return;
    const QWidget *parent = caption->parentWidget();
    if (!parent)
        return;
    const int gridBottom = parent->mapFromGlobal(grid->mapToGlobal(QPoint(0, grid->height()))).y();
    caption->move(caption->x(), gridBottom - (columnWidthSum < windowWidth ? 20 : 40));
}

// The form number of the window the user works in: the modal window on top,
// else the active (or last active) MDI child.
QString activeFormNo()
{
    if (const auto *modal = qobject_cast<const TfrmBase *>(QApplication::activeModalWidget()))
        return modal->formNo();
    if (QMdiArea *area = forms::MainMdiArea()) {
        // A sub-window being freed is no longer one (qobject_cast says so).
        QObject *active = area->activeSubWindow();
        auto *sub = qobject_cast<QMdiSubWindow *>(active);
        if (!sub) {
            const QList<QMdiSubWindow *> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
            sub = history.isEmpty() ? nullptr : qobject_cast<QMdiSubWindow *>(static_cast<QObject *>(history.last()));
        }
        if (const auto *form = sub ? qobject_cast<const TfrmBase *>(sub->widget()) : nullptr)
            return form->formNo();
    }
    return {};
}

} // namespace

bool PlaceCaptionInFooter(QWidget *caption, const widgets::DBGrid *grid)
{
    const auto *footer = grid->findChild<widgets::DBGridFooter *>();
    QWidget *parent = caption->parentWidget();
    if (!footer || footer->isHidden() || !parent)
        return false;
    const QPoint at = footer->mapTo(parent, QPoint(0, 0));
    caption->adjustSize();
    caption->move(at.x() + 4, at.y() + (footer->height() - caption->height()) / 2);
    caption->raise();
    return true;
}

bool TfrmBase::holdsPriceRight() const
{
    if (m_priceRight < 0)
        m_priceRight = HoldsPriceRight(m_formNo, m_opener) ? 1 : 0;
    return m_priceRight == 1;
}

MoneyColumn MoneyColumnOf(const widgets::DBGridColumn &column)
{
    const db::DataSet *rows = column.grid()->dataSet();
    const db::Field *field = column.field();
    return {column.fieldName(), column.caption(), rows ? rows->sql() : QString(),
            field && (field->type() == db::FieldType::Float || field->type() == db::FieldType::Decimal)};
}

void InstallPriceGuard()
{
    if (widgets::DBGrid::columnGuard())
        return;
    widgets::DBGrid::setColumnGuard([](const widgets::DBGridColumn &column) {
        // Nobody signed in: no windows to hide anything in.
        if (CurrentRightsHolder.isEmpty())
            return false;
        const widgets::DBGrid *grid = column.grid();
        try {
            if (!IsGuardedMoney(MoneyColumnOf(column)))
                return false;
            for (const QWidget *up = grid; up; up = up->parentWidget())
                if (const auto *form = qobject_cast<const TfrmBase *>(up))
                    return !form->holdsPriceRight();
            // Outside any window (or in one being freed): nobody to ask.
            return true;
        } catch (const db::DatabaseError &) {
            return true; // the rights cannot be read: show no money
        }
    });
}

namespace {
// The one choice of number formats (common/numberformats.h), asked by every
// grid, footer and export for columns without a format of their own.
void InstallNumberFormats()
{
    if (widgets::CurrentNumberFormatChooser())
        return;
    widgets::SetNumberFormatChooser(
        [](const QString &name, const QString &caption, bool decimal) { return NumberFormatOf(name, caption, decimal); });
}
} // namespace

TfrmBase::TfrmBase(const QString &formName, QWidget *parent) : QWidget(parent), m_formNo(formName)
{
    InstallPriceGuard();
    InstallNumberFormats();
    m_opener = activeFormNo();
    setObjectName(uniqueWindowName(formName));
    openWindows().append(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(standardFont());
    resize(501, 335);
}

TfrmBase::~TfrmBase()
{
    openWindows().removeOne(this);
    // The window's own parts are gone while its children (datasets, data
    // sources, grids) are still freed after this: nothing they say may reach
    // the window any more, whatever the order in which they go.
    for (db::DataSet *dataSet : findChildren<db::DataSet *>())
        dataSet->detach(this);
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

QFont TfrmBase::standardFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    return font;
}

db::Connection *TfrmBase::layoutConnection()
{
    if (testConnectionSet)
        return testConnection;
    return DMPublic ? DMPublic->ADCNN : nullptr;
}

void TfrmBase::setLayoutConnection(db::Connection *connection)
{
    testConnection = connection;
    testConnectionSet = connection != nullptr;
}

void TfrmBase::ensureCreated()
{
    if (m_created)
        return;
    m_created = true;
    forms::runGuarded([this] { FormCreate(); });
}

void TfrmBase::FormCreate()
{
    setMinimumSize(size());
    if (widgets::GridLayout *grid = gridLayoutNamed(QStringLiteral("DetailGridDBTableView1"))) {
        restoreGridLayout(grid);
        widenForColumns(*grid);
    }
    // The window reopens where the user left it (unless it overrides
    // ApplyBounds to stay where it was designed).
    const QString bounds = settings::ReadWindowBounds(objectName());
    if (!bounds.isEmpty())
        ApplyBounds(bounds);
    FormResize();
}

void TfrmBase::widenForColumns(const widgets::GridLayout &columns)
{
    auto *view = findChild<QTableView *>(QStringLiteral("DetailGridDBTableView1"));
    if (!view)
        return;
    // The room of the main frame (a window's frame taken off), or the screen's.
    int room = 0;
    if (QMdiArea *area = forms::MainMdiArea())
        room = area->viewport()->width() - 2 * area->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, area);
    else if (const QScreen *screen = this->screen())
        room = screen->availableGeometry().width();
    if (room <= width())
        return;
    // What the window puts around its grid, as laid out at its design size.
    if (layout())
        layout()->activate();
    const int around = width() - view->width();
    const int header = view->verticalHeader()->isHidden() ? 0 : view->verticalHeader()->sizeHint().width();
    const int needed = columns.visibleWidthSum() + header + 2 * view->frameWidth()
                       + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + around;
    if (needed > width())
        resize(qMin(needed, room), height());
}

void TfrmBase::FormCloseQuery(bool &canClose)
{
    canClose = true;
}

void TfrmBase::FormClose()
{
    if (widgets::GridLayout *grid = firstCreatedGrid())
        storeGridLayout(grid);
    settings::WriteWindowBounds(objectName(), boundsText());
}

void TfrmBase::FormResize()
{
    auto *caption = findChild<QWidget *>(QStringLiteral("cxTxtHJ"));
    if (!caption)
        return;
    const int windowWidth = windowRect().width();
    // One running sum over both grids: no window has both.
    int columnWidthSum = 0;
    const struct {
        const char *view;
        const char *grid;
    } grids[] = {{"DetailGridDBTableView1", "DetailGrid"}, {"DGmasterDBTableView1", "DGmaster"}};
    for (const auto &names : grids) {
        const widgets::GridLayout *view = gridLayoutNamed(QLatin1String(names.view));
        if (!view)
            continue;
        columnWidthSum += view->visibleWidthSum();
        if (const auto *grid = findChild<QWidget *>(QLatin1String(names.grid)))
            placeTotalsCaption(caption, grid, columnWidthSum, windowWidth);
    }
}

widgets::GridLayout *TfrmBase::gridLayoutNamed(const QString &name) const
{
    for (QObject *object : findChildren<QObject *>(name)) {
        if (auto *grid = dynamic_cast<widgets::GridLayout *>(object))
            return grid;
    }
    return nullptr;
}

widgets::GridLayout *TfrmBase::firstCreatedGrid() const
{
    widgets::GridLayout *first = nullptr;
    for (QObject *object : findChildren<QObject *>()) {
        auto *grid = dynamic_cast<widgets::GridLayout *>(object);
        if (grid && (!first || grid->creationSerial() < first->creationSerial()))
            first = grid;
    }
    return first;
}

void TfrmBase::restoreGridLayout(widgets::GridLayout *grid)
{
    db::Connection *connection = layoutConnection();
    if (!connection || !connection->isOpen())
        return;
    try {
        GridLayoutStore(*connection, CurrentUserNo, objectName()).restore(*grid);
    } catch (const db::DatabaseError &) {
        // Nothing stored that can be read: the designed layout stays.
    }
}

bool TfrmBase::storeGridLayout(widgets::GridLayout *grid)
{
    db::Connection *connection = layoutConnection();
    if (!connection || !connection->isOpen())
        return false;
    try {
        GridLayoutStore(*connection, CurrentUserNo, objectName()).store(*grid);
        return true;
    } catch (const db::DatabaseError &) {
        return false; // rolled back; the window closes all the same
    }
}

void TfrmBase::ApplyBounds(const QString &bounds)
{
    const QStringList parts = bounds.split(QLatin1Char(';'));
    if (parts.size() != 4)
        return;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return; // a damaged text leaves the window where it is
    }
    const int top = numbers[0], left = numbers[1], height = numbers[2], width = numbers[3];
    setWindowRect(QRect(left, top, width, height));
}

QString TfrmBase::LabelCaption(QLabel *label) const
{
    if (const auto *editor = dynamic_cast<const widgets::DataAwareEditor *>(label->buddy())) {
        if (const db::Field *field = editor->boundField())
            return field->displayLabel();
    }
    return label->text();
}

QRect TfrmBase::windowRect() const
{
    return forms::WindowRect(this);
}

void TfrmBase::setWindowRect(const QRect &rect)
{
    forms::SetWindowRect(this, rect);
}

QString TfrmBase::boundsText() const
{
    const QRect rect = windowRect();
    return QStringLiteral("%1;%2;%3;%4").arg(rect.top()).arg(rect.left()).arg(rect.height()).arg(rect.width());
}

bool TfrmBase::closeWindow()
{
    close();
    return m_closeAccepted;
}

void TfrmBase::setModalResult(int result)
{
    forms::SetModalResult(this, result);
}

void TfrmBase::closeEvent(QCloseEvent *event)
{
    if (m_closeAccepted) {
        event->accept();
        return;
    }
    bool canClose = true;
    if (!forms::runGuarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    m_closeAccepted = true;
    // A failure while closing is shown, and the window closes all the same.
    forms::runGuarded([this] { FormClose(); });
    event->accept();
    forms::FormClosed(this);
}

void TfrmBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmBase::showEvent(QShowEvent *event)
{
    ensureCreated();
    // A screen reader tells the inputs apart by their labels.
    forms::NameInputsAfterLabels(this);
    QWidget::showEvent(event);
}

} // namespace vestra
