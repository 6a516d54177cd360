/*
 * Previews, prints and saves one kind of document as PDF. ShowDocumentReport looks up the kind's
 * head and line statements, opens the heads under PrintWhere, loads the kind's template and lays
 * out the pages before showing the window modally. Each scroll of ADOMast reopens ADODetail on the
 * current head's key. prepareReport hands both datasets to the report engine through case-blind
 * DataSetSource wrappers and hides guarded money fields when the price flag is off. The toolbar
 * moves through, zooms, prints or exports the pages held by frPreview, and showPageNumber and
 * showZoom copy the preview's state back into the boxes.
 */
#include "ufrmfrpreport.h"
#include "common/pricerights.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/errors.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpreview.h"
#include "platform/settings/settings.h"
#include "reportkinds.h"
#include "ufrmreportdesigner.h"

#include <QComboBox>
#include <QHash>
#include <memory>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// A dataset as the report engine reads it, fields found by name without
// regard to case.
class DataSetSource : public report::ReportDataSource {
public:
    // Field names are lowercased into the index, so of two fields differing only in case the later
    // index wins.
    explicit DataSetSource(const db::DataSet &dataSet) : m_dataSet(dataSet)
    {
        for (int i = 0; i < dataSet.fieldCount(); ++i)
            m_fields.insert(dataSet.field(i)->name().toLower(), i);
    }
    // A closed dataset reads as having no rows, so a set left closed prints as empty.
    int rowCount() const override { return m_dataSet.isActive() ? m_dataSet.recordCount() : 0; }
    // A negative current row, as when no row is selected, is read as row 0.
    int currentRow() const override { return std::max(0, m_dataSet.currentRow()); }
    bool hasField(const QString &field) const override { return m_fields.contains(field.toLower()); }
    QVariant value(int row, const QString &field) const override
    {
        const auto it = m_fields.constFind(field.toLower());
        // An unknown field gives an invalid QVariant instead of failing.
        return it == m_fields.cend() ? QVariant() : m_dataSet.value(row, *it);
    }

private:
    // The dataset is held by reference, so it must outlive the source; prepareReport keeps both
    // sources on its stack for one call only.
    const db::DataSet &m_dataSet;
    QHash<QString, int> m_fields;
};

// The words a PDF file of the kind is named after.
QString documentTitle(const QString &kind)
{
    // Unknown kinds fall back to 单据. The title names both the print job and the suggested PDF
    // file.
    if (kind == QLatin1String("frmxsd"))
        return QStringLiteral("销售单");
    if (kind == QLatin1String("frmrkd"))
        return QStringLiteral("入库单");
    if (kind == QLatin1String("frmdbd"))
        return QStringLiteral("调拨单");
    if (kind == QLatin1String("frmkcpdd"))
        return QStringLiteral("盘点单");
    if (kind == QLatin1String("frmkctzd"))
        return QStringLiteral("调整单");
    return QStringLiteral("单据");
}

// This settings key remembers the folder of the last PDF saved.
const QString PdfFolderKey = QStringLiteral("PdfDir");

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

// Both datasets start without a connection; ShowDocumentReport gives them the shared one before
// anything is opened.
TfrmFRPreport::TfrmFRPreport(QWidget *parent) : TfrmBase(QStringLiteral("frmFRPreport"), parent)
{
    setWindowTitle(QStringLiteral("报表管理"));
    ADOMast = new db::DataSet(nullptr, this);
    ADOMast->setObjectName(QStringLiteral("ADOMast"));
    ADODetail = new db::DataSet(nullptr, this);
    ADODetail->setObjectName(QStringLiteral("ADODetail"));
    // Every move of the head row reloads the lines that belong to it.
    ADOMast->afterScroll.connect(this, [this](db::DataSet &) { ADOMastAfterScroll(); });
    buildControls();
    resize(960, 680);
}

TfrmFRPreport::~TfrmFRPreport() = default;

void TfrmFRPreport::buildControls()
{
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setFixedHeight(33);
    auto *bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(4);

    ComboBox1 = new QComboBox(Panel3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The empty last entry parses as no number, so choosing it only puts the current zoom back
    // into the box.
    ComboBox1->addItems({QStringLiteral("200"), QStringLiteral("175"), QStringLiteral("150"), QStringLiteral("125"),
                         QStringLiteral("100"), QStringLiteral("75"), QStringLiteral("50"), QStringLiteral("25"), QString()});
    // Typed zoom values are held to 10–400 percent.
    ComboBox1->setValidator(new QIntValidator(10, 400, ComboBox1));
    ComboBox1->setFixedWidth(70);
    Edit_page = new QLineEdit(QStringLiteral("1"), Panel3);
    Edit_page->setObjectName(QStringLiteral("Edit_page"));
    Edit_page->setFixedWidth(44);
    Edit_page->setAlignment(Qt::AlignCenter);
    LbPageCount = label(Panel3, QStringLiteral("LbPageCount"), QStringLiteral("0"));

    QStyle *style = this->style();
    spbPreviewFirst = toolButton(Panel3, QStringLiteral("spbPreviewFirst"), QString(), QStringLiteral("首頁"));
    spbPreviewFirst->setIcon(style->standardIcon(QStyle::SP_MediaSkipBackward));
    spbPreviewPrior = toolButton(Panel3, QStringLiteral("spbPreviewPrior"), QString(), QStringLiteral("上頁"));
    spbPreviewPrior->setIcon(style->standardIcon(QStyle::SP_MediaSeekBackward));
    spbPreviewNext = toolButton(Panel3, QStringLiteral("spbPreviewNext"), QString(), QStringLiteral("下頁"));
    spbPreviewNext->setIcon(style->standardIcon(QStyle::SP_MediaSeekForward));
    spbPreviewLast = toolButton(Panel3, QStringLiteral("spbPreviewLast"), QString(), QStringLiteral("末頁"));
    spbPreviewLast->setIcon(style->standardIcon(QStyle::SP_MediaSkipForward));
    // Names a screen reader reads for the picture-only page buttons.
    for (const auto &[button, name] : {std::pair{spbPreviewFirst, "第一页"}, {spbPreviewPrior, "上一页"},
                                       {spbPreviewNext, "下一页"}, {spbPreviewLast, "最后一页"}})
        button->setAccessibleName(QString::fromUtf8(name));
    Edit_page->setAccessibleName(QStringLiteral("当前页码"));
    SpeedButton1 = toolButton(Panel3, QStringLiteral("SpeedButton1"), QStringLiteral("打印[&P]"), QStringLiteral("打印"));
    btnSavePdf = toolButton(Panel3, QStringLiteral("btnSavePdf"), QStringLiteral("存为PDF[&D]"), QStringLiteral("把单据存为 PDF 文件"));
    btnbig = toolButton(Panel3, QStringLiteral("btnbig"), QStringLiteral("渐大[&L]"), QStringLiteral("放大"));
    btnsmall = toolButton(Panel3, QStringLiteral("btnsmall"), QStringLiteral("渐小[&S]"), QStringLiteral("縮小"));
    btnChangeReport = toolButton(Panel3, QStringLiteral("btnChangeReport"), QStringLiteral("修改[&C]"), QStringLiteral("修改报表格式"));
    btnexit = toolButton(Panel3, QStringLiteral("btnexit"), QStringLiteral("关闭[&Q]"), QStringLiteral("退出"));

    bar->addWidget(label(Panel3, QStringLiteral("Label2"), QStringLiteral("预览大小")));
    bar->addWidget(ComboBox1);
    bar->addWidget(label(Panel3, QStringLiteral("Label1"), QStringLiteral("%")));
    bar->addSpacing(10);
    bar->addWidget(label(Panel3, QStringLiteral("Label4"), QStringLiteral("第")));
    bar->addWidget(Edit_page);
    bar->addWidget(label(Panel3, QStringLiteral("Label5"), QStringLiteral("页")));
    bar->addWidget(label(Panel3, QStringLiteral("Label8"), QStringLiteral("共")));
    bar->addWidget(LbPageCount);
    bar->addWidget(label(Panel3, QStringLiteral("Label6"), QStringLiteral("页")));
    bar->addSpacing(6);
    for (QToolButton *button : {spbPreviewFirst, spbPreviewPrior, spbPreviewNext, spbPreviewLast})
        bar->addWidget(button);
    bar->addSpacing(10);
    for (QToolButton *button : {SpeedButton1, btnSavePdf, btnbig, btnsmall, btnChangeReport})
        bar->addWidget(button);
    bar->addStretch(1);
    bar->addWidget(btnexit);

    frPreview = new report::ReportPreview(this);
    frPreview->setObjectName(QStringLiteral("frPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel3);
    layout->addWidget(frPreview, 1);

    // Print, PDF and template editing run through forms::runGuarded, while the other buttons call
    // their handlers directly.
    const auto guarded = [](auto handler) { return [handler] { forms::runGuarded(handler); }; };
    connect(SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }));
    connect(btnSavePdf, &QToolButton::clicked, this, guarded([this] { btnSavePdfClick(); }));
    connect(btnbig, &QToolButton::clicked, this, [this] { btnbigClick(); });
    connect(btnsmall, &QToolButton::clicked, this, [this] { btnsmallClick(); });
    connect(spbPreviewFirst, &QToolButton::clicked, this, [this] { spbPreviewFirstClick(); });
    connect(spbPreviewPrior, &QToolButton::clicked, this, [this] { spbPreviewPriorClick(); });
    connect(spbPreviewNext, &QToolButton::clicked, this, [this] { spbPreviewNextClick(); });
    connect(spbPreviewLast, &QToolButton::clicked, this, [this] { spbPreviewLastClick(); });
    connect(Edit_page, &QLineEdit::returnPressed, this, [this] { Edit_pageKeyPress(); });
    connect(ComboBox1, &QComboBox::textActivated, this, [this] { ComboBox1Change(); });
    connect(btnChangeReport, &QToolButton::clicked, this, guarded([this] { btnChangeReportClick(); }));
    connect(btnexit, &QToolButton::clicked, this, [this] { btnexitClick(); });
    // Keeps the page box in step when the preview changes page on its own.
    connect(frPreview, &report::ReportPreview::currentPageChanged, this, [this] { showPageNumber(); });
}

void TfrmFRPreport::ShowDocumentReport(const QString &kind, bool design, bool price)
{
    m_price = price;
    btnChangeReport->setEnabled(design);
    m_kind = kind;
    const DocumentReportKind *statements = FindDocumentReportKind(kind);
    try {
        // An unknown kind takes the same path as a query error: a message and no window.
        if (!statements)
            throw db::DatabaseError(QStringLiteral("未知的单据类型 %1").arg(kind));
        ADOMast->setConnection(&SharedConnection());
        ADODetail->setConnection(&SharedConnection());
        // The lines are closed and given their statement before the head opens. Any scroll raised
        // by opening the head then reloads the lines with this kind's statement.
        ADOMast->setSql(statements->headerSql + PrintWhere);
        ADODetail->close();
        ADODetail->setSql(statements->lineSql);
        ADOMast->open();

        m_templatePath = FindReportTemplate(ReportTemplateFileName(kind));
        // This is reset before loading, so a missing or unreadable template leaves an empty
        // preview while the window still opens.
        m_templateLoaded = false;
        if (m_templatePath.isEmpty()) {
            ShowInfo(QStringLiteral("未找到对应的报表文件!"));
        } else {
            try {
                m_template = report::ReportTemplate::load(m_templatePath);
                m_templateLoaded = true;
            } catch (const report::TemplateError &e) {
                ShowInfo(QStringLiteral("报表文件无法读取：") + QString::fromStdString(e.what()));
            }
        }
        prepareReport();
        // A newly shown document always starts at 100 percent zoom.
        frPreview->setZoom(100);
        showZoom();
    } catch (const db::DatabaseError &e) {
        forms::showError(QStringLiteral("获取数据时发生错误!\n") + e.message());
        // On a query error the window is never shown.
        return;
    }
    forms::ShowModalForm(this);
}

QVariant TfrmFRPreport::frReportGetValue(const QString &name) const
{
    // The template's VIEWDJ variable carries the price flag, and any other name gives an invalid
    // QVariant.
    if (name == QLatin1String("VIEWDJ"))
        return m_price;
    return {};
}

void TfrmFRPreport::ADOMastAfterScroll()
{
    const DocumentReportKind *statements = FindDocumentReportKind(m_kind);
    // The lines are closed first, so with no kind or no head row they read as empty instead of
    // keeping the previous head's lines.
    ADODetail->close();
    if (!statements || ADOMast->isEmpty())
        return;
    // The kind's parameter receives the value of the current head row's key column.
    ADODetail->setParam(statements->parameter, ADOMast->fieldByName(statements->keyColumn)->value());
    ADODetail->open();
}

void TfrmFRPreport::prepareReport()
{
    // Without a loaded template, the preview is cleared and the box shows 0 pages.
    if (!m_templateLoaded) {
        frPreview->clear();
        showPageNumber();
        return;
    }
    const DataSetSource master(*ADOMast);
    const DataSetSource lines(*ADODetail);
    report::ReportInput input;
    input.dataSets.insert(QStringLiteral("ADOMast"), &master);
    input.dataSets.insert(QStringLiteral("ADODetail"), &lines);
    input.variable = [this](const QString &name) { return frReportGetValue(name); };
    if (!m_price) {
        // Without the price right no guarded money prints, whatever the
        // template (a user may have designed it) shows.
        auto known = std::make_shared<QHash<QString, bool>>();
        // The cache is shared by every copy of this lambda and lasts for one preparation, so each
        // field is decided once. Keys carry D. or M., so a field name present in both sets is
        // decided separately for each.
        input.hiddenField = [this, known](const QString &dataSet, const QString &field) {
            const bool lines = dataSet.compare(QLatin1String("ADODetail"), Qt::CaseInsensitive) == 0;
            const QString key = (lines ? QStringLiteral("D.") : QStringLiteral("M.")) + field;
            if (const auto found = known->constFind(key); found != known->cend())
                return *found;
            const db::DataSet *rows = lines ? ADODetail : ADOMast;
            const db::Field *column = rows->findField(field);
            // Only Float and Decimal columns are passed as numeric, and a field the dataset lacks
            // counts as not numeric.
            const bool hidden = IsGuardedMoney({field, field, rows->sql(),
                                                column && (column->type() == db::FieldType::Float
                                                           || column->type() == db::FieldType::Decimal)});
            known->insert(key, hidden);
            return hidden;
        };
    }
    // The printed time comes from the server, not from the workstation.
    input.printTime = ServerNow();
    frPreview->setReport(report::prepareReport(m_template, input));
    showPageNumber();
}

void TfrmFRPreport::showPageNumber()
{
    LbPageCount->setText(QString::number(frPreview->pageCount()));
    // With no pages, the box still shows 1 against 共0页.
    Edit_page->setText(QString::number(std::max(1, frPreview->currentPage())));
}

void TfrmFRPreport::showZoom()
{
    ComboBox1->setEditText(QString::number(frPreview->zoom()));
}

void TfrmFRPreport::SpeedButton1Click()
{
    // Printing an empty report does nothing and shows no message.
    if (frPreview->pageCount() == 0)
        return;
    const report::PreparedReport &pages = frPreview->report();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // The printer takes the prepared report's page size and orientation with zero margins, and its
    // range starts as every page.
    printer.setPageLayout(QPageLayout(QPageSize(pages.page.size), pages.page.orientation, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(documentTitle(m_kind));
    printer.setFromTo(1, pages.pageCount());
    QPrintDialog dialog(&printer, this);
    if (forms::execModal(dialog) != QDialog::Accepted)
        return;
    // A render failure is reported only after the user has accepted the dialog.
    if (!pages.render(printer))
        ShowInfo(QStringLiteral("打印机无法打印，请检查打印机设置。"));
}

bool TfrmFRPreport::SavePdf(const QString &path)
{
    QString error;
    // On failure, the engine's error text is shown together with the path in native form.
    if (frPreview->report().exportPdf(path, &error))
        return true;
    ShowInfo(QStringLiteral("无法保存 PDF 文件 %1：%2").arg(QDir::toNativeSeparators(path), error));
    return false;
}

void TfrmFRPreport::btnSavePdfClick()
{
    if (frPreview->pageCount() == 0) {
        ShowInfo(QStringLiteral("没有可以保存的页面。"));
        return;
    }
    QString folder = settings::ReadEventLabel(PdfFolderKey);
    // A remembered folder that no longer exists falls back to the Documents folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString number;
    // The number is the trimmed key column of the current head row. With no kind or no head row,
    // the file is named after the title alone.
    if (const DocumentReportKind *statements = FindDocumentReportKind(m_kind); statements && !ADOMast->isEmpty())
        number = ADOMast->fieldByName(statements->keyColumn)->value().toString().trimmed();
    // For example, frmxsd with number A/01 gives 销售单_A/01.pdf, which the replace below turns into
    // 销售单_A_01.pdf.
    QString name = documentTitle(m_kind) + (number.isEmpty() ? QString() : QStringLiteral("_") + number) + QStringLiteral(".pdf");
    // A number may hold characters no file name can.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));

    QFileDialog dialog(this, QStringLiteral("存为PDF文件"), QDir(folder).filePath(name), QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // Cancelling, or accepting with no file, writes nothing and remembers no folder.
    if (forms::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (!SavePdf(path))
        return;
    // The folder is remembered only after the file was written.
    settings::WriteEventLabel(PdfFolderKey, QFileInfo(path).absolutePath());
    // The dialog may have added the suffix or followed a link: say where the file is.
    ShowInfo(QStringLiteral("PDF 文件已保存到：%1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

void TfrmFRPreport::btnbigClick()
{
    // Zoom moves in steps of 10 percent, and showZoom writes back whatever zoom the preview
    // actually took.
    frPreview->setZoom(frPreview->zoom() + 10);
    showZoom();
}

void TfrmFRPreport::btnsmallClick()
{
    frPreview->setZoom(frPreview->zoom() - 10);
    showZoom();
}

void TfrmFRPreport::ComboBox1Change()
{
    bool ok = false;
    const int percent = ComboBox1->currentText().toInt(&ok);
    // Text that is not a positive number leaves the zoom unchanged. Either way the box is reset to
    // the preview's zoom.
    if (ok && percent > 0)
        frPreview->setZoom(percent);
    showZoom();
}

void TfrmFRPreport::spbPreviewFirstClick()
{
    // On an empty report the move is skipped, but the page boxes are still refreshed; the other
    // three page buttons work the same way.
    if (frPreview->pageCount() > 0)
        frPreview->first();
    showPageNumber();
}

void TfrmFRPreport::spbPreviewPriorClick()
{
    if (frPreview->pageCount() > 0)
        frPreview->prior();
    showPageNumber();
}

void TfrmFRPreport::spbPreviewNextClick()
{
    if (frPreview->pageCount() > 0)
        frPreview->next();
    showPageNumber();
}

void TfrmFRPreport::spbPreviewLastClick()
{
    if (frPreview->pageCount() > 0)
        frPreview->last();
    showPageNumber();
}

void TfrmFRPreport::Edit_pageKeyPress()
{
    bool ok = false;
    const int page = Edit_page->text().trimmed().toInt(&ok);
    // A non-number such as abc moves nothing. The box is then rewritten with the page the preview
    // actually shows.
    if (ok)
        frPreview->setCurrentPage(page);
    showPageNumber();
}

void TfrmFRPreport::btnChangeReportClick()
{
    if (!m_templateLoaded) {
        ShowInfo(QStringLiteral("未找到对应的报表文件!"));
        return;
    }
    // Nothing changes when the designer is closed without saving.
    if (!EditReportTemplate(m_templatePath))
        return;
    // The designer saved: show the document in the changed template.
    m_template = report::ReportTemplate::load(m_templatePath);
    // The page being viewed is kept across the new preparation.
    const int page = frPreview->currentPage();
    prepareReport();
    frPreview->setCurrentPage(page);
    showPageNumber();
}

void TfrmFRPreport::btnexitClick()
{
    closeWindow();
}

void TfrmFRPreport::FormClose()
{
    // The datasets are closed after the base close handling has run.
    TfrmBase::FormClose();
    ADOMast->close();
    ADODetail->close();
}

} // namespace vestra
