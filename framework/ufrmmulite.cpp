#include "ufrmmulite.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/masterdetail.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbgridfooter.h"
#include <QAbstractItemDelegate>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

TfrmMulite::TfrmMulite(const QString &formName, QWidget *parent) : TfrmSingle(formName, parent)
{
    resize(728, 446);
    db::Connection *connection = MastData->connection();
    Detaildata = new db::DataSet(connection, this);
    Detaildata->setObjectName(QStringLiteral("Detaildata"));
    Detaildata->setLockMode(db::LockMode::Batch);
    Detaildata->afterOpen.connect(this, [this](db::DataSet &) { DetaildataAfterOpen(); });
    DetailDs = new db::DataSource(Detaildata, this);
    DetailDs->setObjectName(QStringLiteral("DetailDs"));
    DetailDs->setAutoEdit(false);

    m_header = new QWidget(contentArea());
    m_header->setObjectName(QStringLiteral("HeaderArea"));

    DetailGrid = new QWidget(contentArea());
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setMinimumHeight(179);
    DetailGridDBTableView1 = new widgets::DBGrid(DetailGrid);
    DetailGridDBTableView1->setObjectName(QStringLiteral("DetailGridDBTableView1"));
    DetailGridDBTableView1->setDataSource(DetailDs);
    DetailGridDBTableView1->setFooterVisible(true);
    DetailGridDBTableView1->setSortsByTitleClick(false); // the lines keep their numbered order
    DetailGridDBTableView1->installEventFilter(this);
    auto *gridLayout = new QVBoxLayout(DetailGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(DetailGridDBTableView1);
    cxTxtHJ = new QLabel(QStringLiteral("合计:"), DetailGrid);
    cxTxtHJ->setObjectName(QStringLiteral("cxTxtHJ"));
    cxTxtHJ->move(6, 0);
    cxTxtHJ->setAttribute(Qt::WA_TransparentForMouseEvents);
    cxTxtHJ->raise();

    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_header);
    layout->addWidget(DetailGrid, 1);

    // Enter stores a cell and goes on to the next one, once the checks of
    // the value (their boxes and pickers) are done; a refused value keeps
    // the cell.
    connect(DetailGridDBTableView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache && !DetailGridDBTableView1->commitRefused())
                    forms::queueAfterEditorCommits(this, [this] { moveToNextCell(); });
            });

    // 增行 and 删行 stand after 取消.
    QAction *before = nullptr;
    for (QAction *action : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(action) == BtnCheck)
            before = action;
    }
    const auto makeButton = [&](const QString &name, const QString &caption, const QString &icon, const QString &hint,
                                void (TfrmMulite::*handler)()) {
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setText(caption);
        button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(44);
        button->setToolTip(hint);
        connect(button, &QToolButton::clicked, this, [this, handler, button] {
            forms::runGuarded([this, handler] { (this->*handler)(); }, button->text());
        });
        if (before)
            ToolBar1->insertWidget(before, button);
        else
            ToolBar1->addWidget(button);
        return button;
    };
    BtnAddRow = makeButton(QStringLiteral("BtnAddRow"), QStringLiteral("增行"), QStringLiteral("add"), QStringLiteral("Alt+ A"),
                           &TfrmMulite::BtnAddRowClick);
    BtnDelRow = makeButton(QStringLiteral("BtnDelRow"), QStringLiteral("删行"), QStringLiteral("delete"),
                           QStringLiteral("Alt + D"), &TfrmMulite::BtnDelRowClick);
    if (before)
        ToolBar1->insertSeparator(before);

    setDetailData(Detaildata);
    UpdateButtons(this);

    // Connected after the buttons' own handlers, so this runs once 新增 or
    // 修改 (and whatever a descendant adds to them) has finished.
    for (QToolButton *button : {BtnAppend, BtnEdit})
        connect(button, &QToolButton::clicked, this, [this] { rememberStart(); });
    connect(MastDs, &db::DataSource::stateChanged, this, [this] {
        if (!MastData->isActive() || !MastData->isEditing())
            m_startValues.clear();
    });
}

TfrmMulite::~TfrmMulite() = default;

void TfrmMulite::FormCreate()
{
    TfrmSingle::FormCreate();
    UpdateButtons(this);
}

bool TfrmMulite::linesEditable() const
{
    return MastData->isActive() && MastData->isEditing() && Detaildata->isActive();
}

void TfrmMulite::UpdateButtons(QObject *sender)
{
    TfrmSingle::UpdateButtons(sender);
    if (!BtnAddRow)
        return; // still being built
    const bool editing = MastData->isActive() && MastData->isEditing();
    BtnAddRow->setEnabled(editing);
    BtnDelRow->setEnabled(editing);
    DetailGridDBTableView1->setReadOnly(!editing);
    DetailDs->setAutoEdit(editing);
}

void TfrmMulite::MastDataPostError(const db::DatabaseError &error, db::PostErrorAction &action)
{
    db::Connection *connection = MastData->connection();
    if (connection && connection->inTransaction() && error.category() == db::ErrorCategory::DuplicateKey)
        return; // the error goes on: the save renumbers header and lines together
    TfrmSingle::MastDataPostError(error, action);
}

// --- Discarding changes -------------------------------------------------------

void TfrmMulite::rememberStart()
{
    m_startValues.clear();
    if (!MastData->isActive() || !MastData->isEditing())
        return;
    for (int i = 0; i < MastData->fieldCount(); ++i)
        m_startValues.append(MastData->field(i)->value());
}

bool TfrmMulite::documentChanged()
{
    if (!MastData->isActive() || !MastData->isEditing())
        return false;
    if (DetailGridDBTableView1->hasOpenEditor())
        return true;
    if (Detaildata->isActive()
        && (Detaildata->hasPendingChanges() || (Detaildata->isEditing() && Detaildata->isModified())))
        return true;
    // A text box stores what it shows when it loses the focus; the toolbar's
    // buttons do not take it.
    const auto store = [this](auto *edit) {
        if (!edit->boundField() || &edit->boundField()->dataSet() != MastData)
            return true;
        try {
            edit->updateRecord();
            return true;
        } catch (...) {
            return false; // a value the field refuses was typed all the same
        }
    };
    for (widgets::DBTextEdit *edit : findChildren<widgets::DBTextEdit *>())
        if (!store(edit))
            return true;
    for (widgets::DBMemo *memo : findChildren<widgets::DBMemo *>())
        if (!store(memo))
            return true;
    const bool known = m_startValues.size() == MastData->fieldCount();
    // Started some other way than by the buttons: a new document counts as
    // changed, a modified one compares with the values as read.
    if (!known && MastData->state() == db::DataSetState::Insert)
        return true;
    for (int i = 0; i < MastData->fieldCount(); ++i) {
        const db::Field *field = MastData->field(i);
        if (field->kind() != db::FieldKind::Data)
            continue;
        const QVariant start = known ? m_startValues.at(i) : field->oldValue();
        if (field->value() != start)
            return true;
    }
    return false;
}

void TfrmMulite::FormCloseQuery(bool &canClose)
{
    // Nothing of the user's to lose: the document goes without a question.
    if (MastData->isActive() && MastData->isEditing() && !documentChanged())
        CancelRecord();
    TfrmSingle::FormCloseQuery(canClose);
}

void TfrmMulite::btnCancelClick()
{
    if (documentChanged()
        && !forms::confirm(QStringLiteral("本单已修改，是否放弃修改？"), forms::applicationTitle()))
        return;
    TfrmSingle::btnCancelClick();
}

void TfrmMulite::SyncLineKeys()
{
    if (detailLink())
        detailLink()->syncKeys();
}

void TfrmMulite::AddLine()
{
    if (Detaildata->isActive())
        Detaildata->append();
}

void TfrmMulite::DeleteLine()
{
    if (!Detaildata->isActive() || Detaildata->isEmpty())
        return;
    if (Detaildata->state() == db::DataSetState::Insert) {
        Detaildata->cancel(); // a line not stored yet simply goes
        return;
    }
    if (Detaildata->isEditing())
        Detaildata->cancel();
    Detaildata->deleteRecord();
}

void TfrmMulite::BtnAddRowClick()
{
    if (!linesEditable())
        return;
    AddLine();
    DetailGridDBTableView1->setFocus();
}

void TfrmMulite::BtnDelRowClick()
{
    if (!linesEditable())
        return;
    DeleteLine();
}

void TfrmMulite::moveToNextCell()
{
    widgets::DBGrid *grid = DetailGridDBTableView1;
    if (!linesEditable() || grid->isReadOnly())
        return;
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int position = current.isValid() ? grid->columnPosition(current.column()) : -1;
    // The editable visible columns in the order shown.
    QList<int> editable;
    for (int p = 0; p < grid->columnCount(); ++p) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const widgets::DBGridColumn *column = grid->column(c);
            if (grid->columnPosition(c) == p && column->isVisible() && !column->isReadOnly() && column->field()
                && !column->field()->isReadOnly())
                editable << c;
        }
    }
    if (editable.isEmpty())
        return;
    for (int c : editable) {
        if (grid->columnPosition(c) > position) {
            grid->setCurrentIndex(grid->model()->index(row, c));
            return;
        }
    }
    // The end of the line: the next line, or a new one after the last.
    if (Detaildata->isEditing())
        Detaildata->post();
    if (row + 1 < Detaildata->recordCount()) {
        grid->setCurrentIndex(grid->model()->index(row + 1, editable.first()));
    } else {
        AddLine();
        grid->setCurrentIndex(grid->model()->index(Detaildata->currentRow(), editable.first()));
    }
}

void TfrmMulite::FormResize()
{
    TfrmSingle::FormResize();
    placeTotalsCaption();
}

void TfrmMulite::placeTotalsCaption()
{
    // "合计:" stands in the footer row, whatever the grid's height.
    if (PlaceCaptionInFooter(cxTxtHJ, DetailGridDBTableView1))
        cxTxtHJ->show();
    else
        cxTxtHJ->hide();
}

bool TfrmMulite::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && qobject_cast<widgets::DBGridFooter *>(watched) && watched->parent() == DetailGridDBTableView1)
        placeTotalsCaption();
    if (watched == DetailGridDBTableView1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && linesEditable()) {
            // From an open editor the delegate commits the value and closes
            // the editor itself, and the walk follows (above): moving the
            // cell now would commit it again while the editor is in use.
            if (!DetailGridDBTableView1->hasOpenEditor())
                forms::runGuarded([this] { moveToNextCell(); });
            return true;
        }
    }
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress
        || event->type() == QEvent::ShortcutOverride) {
        // Alt+A and Alt+D add and delete lines while the header is being edited.
        auto *key = static_cast<QKeyEvent *>(event);
        QToolButton *lineButton = nullptr;
        if (key->modifiers() == Qt::AltModifier && key->key() == Qt::Key_A)
            lineButton = BtnAddRow;
        else if (key->modifiers() == Qt::AltModifier && key->key() == Qt::Key_D)
            lineButton = BtnDelRow;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (lineButton && lineButton->isEnabled() && widget && (widget == this || isAncestorOf(widget))) {
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                lineButton->click();
            return true;
        }
    }
    return TfrmSingle::eventFilter(watched, event);
}

} // namespace vestra
