// Shows every picture of the program on an image button, at the two sizes
// the windows use, so the set can be checked at a glance or as a screenshot:
//   icon-preview [--screenshot file.png]
#include "platform/widgets/imagebutton.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using vestra::widgets::ImageButton;

namespace {

// The pictures in the order the windows use them, with the captions they
// stand for: toolbar and desktop flow, report column, master-data strip,
// then the editors' toolbar.
const QList<QPair<QString, QString>> &captions()
{
    // The function-local static is built on the first call and returned by reference; its order
    // sets the order of the grids, and a name here with no .svg file is left out by iconNames.
    static const QList<QPair<QString, QString>> table = {
        {"receipt", "入库单"},
        {"transfer", "调拨单"},
        {"sale", "销售单"},
        {"stocktake-prep", "盘点准备单"},
        {"stocktake", "盘点单"},
        {"adjustment", "调整单"},
        {"costing", "成本核算与分摊"},
        {"month-close", "存货月结"},
        {"arrow-right", "流程箭头"},
        {"product", "商品档案"},
        {"size-colour", "商品颜色尺码"},
        {"stock", "商品库存"},
        {"relogin", "重新登录"},
        {"exit", "退出软件"},
        {"app", "衡衣"},
        {"report-receipt", "入库报表"},
        {"report-transfer", "调拨报表"},
        {"report-sales", "销售报表"},
        {"report-profit", "销售利润报表"},
        {"report-payment", "销售付款报表"},
        {"report-stock", "库存分布报表"},
        {"report-movement", "货品进出报表"},
        {"report-cost-history", "成本历史查询"},
        {"report-month-close", "存货月结报表"},
        {"attendance", "员工考勤记录"},
        {"mail", "邮件群发"},
        {"company", "公司档案"},
        {"employee", "员工档案"},
        {"customer", "客户档案"},
        {"supplier", "厂商档案"},
        {"unit", "单位档案"},
        {"password", "更改密码"},
        {"department", "部门档案"},
        {"payment-terms", "付款条件"},
        {"sales-method", "销售方式"},
        {"category", "货品类别"},
        {"size", "尺码档案"},
        {"colour", "颜色档案"},
        {"warehouse", "仓库档案"},
        {"rights", "权限分配"},
        {"backup", "备份恢复"},
        {"first", "首条"},
        {"prior", "上条"},
        {"next", "下条"},
        {"last", "末条"},
        {"search", "查询"},
        {"add", "新增"},
        {"edit", "修改"},
        {"delete", "删除"},
        {"save", "保存"},
        {"cancel", "取消"},
        {"audit", "审核"},
        {"preview", "预览"},
        {"print", "打印"},
        {"export", "导出"},
        {"close", "关闭"},
    };
    return table;
}

QString captionOf(const QString &name)
{
    // Linear search; the first matching entry wins.
    for (const auto &[icon, caption] : captions())
        if (icon == name)
            return caption;
    // An icon missing from the table is labelled with its own name, so a new file still shows up
    // with a caption.
    return name;
}

// Every picture in the resources: the known ones in order, any new one after them.
QStringList iconNames()
{
    QStringList present;
    // Only .svg files count, sorted by name, so icons missing from the table appear
    // alphabetically.
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // completeBaseName strips only the last suffix: "month-close.svg" gives "month-close".
    for (const QString &file : files)
        present << QFileInfo(file).completeBaseName();
    QStringList names;
    // removeOne is true only when the file exists and takes it out of present, so present ends up
    // holding just the files the table lacks; with files add.svg and zzz.svg the result is add,
    // zzz.
    for (const auto &entry : captions())
        if (present.removeOne(entry.first))
            names << entry.first;
    return names + present;
}

ImageButton *makeButton(const QString &name, int size, ImageButton::TextLayout layout, QWidget *parent)
{
    auto *button = new ImageButton(parent);
    // The object name is how main finds the focus example again, once states has renamed it.
    button->setObjectName(name);
    button->setIcon(QStringLiteral(":/icons/%1.svg").arg(name));
    button->setIconSize(QSize(size, size));
    button->setCaption(captionOf(name));
    button->setTextLayout(layout);
    button->setToolTip(name + QStringLiteral(".svg"));
    return button;
}

QWidget *section(const QString &title, QWidget *body)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // Zero margins keep the bold title flush with the grid below it.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(body);
    return box;
}

QWidget *grid(const QStringList &names, int size, int columns, ImageButton::TextLayout layout)
{
    auto *page = new QWidget;
    auto *cells = new QGridLayout(page);
    cells->setSpacing(2);
    cells->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < names.size(); ++i) {
        ImageButton *button = makeButton(names.at(i), size, layout, page);
        // Buttons with captions underneath get at least 96 px, so caption width rather than
        // picture size sets the column width.
        if (layout == ImageButton::TextLayout::Bottom)
            button->setMinimumWidth(96);
        // Row-major placement: with 12 columns, index 13 goes to row 1, column 1.
        cells->addWidget(button, i / columns, i % columns);
    }
    return page;
}

// One button in each state (normal, mouse over, focused, disabled), then the
// small caption-beside buttons of the desktop's bottom strip.
QWidget *states()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList labels = {"正常", "鼠标经过", "焦点", "禁用"};
    for (int i = 0; i < labels.size(); ++i) {
        ImageButton *button = makeButton(QStringLiteral("sale"), 48, ImageButton::TextLayout::Bottom, page);
        button->setCaption(QStringLiteral("销售单 · ") + labels.at(i));
        if (i == 1) {
            // A synthetic enter event sent straight to the button puts it in its mouse-over look
            // without a real pointer.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(button, &enter);
        } else if (i == 2) {
            // Focus cannot be shown until the window is visible, so this button is only marked
            // here and given focus in main after show.
            button->setObjectName(QStringLiteral("focusDemo"));
        } else if (i == 3) {
            button->setEnabled(false);
        }
        row->addWidget(button);
    }
    // These 18 px buttons with centred captions stand for the desktop's bottom strip.
    const QStringList strip = {"company", "employee", "customer", "size-colour", "rights"};
    for (const QString &name : strip)
        row->addWidget(makeButton(name, 18, ImageButton::TextLayout::Centre, page));
    row->addStretch();
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("icon-preview"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every picture of Vestra on an image button."));
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save the window as a PNG and quit."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    // Handles --help and rejects unknown options before any window is built.
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("衡衣服装鞋业管理软件 — 图标"));
    window.setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    QPalette cream = window.palette();
    cream.setColor(QPalette::Window, QColor(0xfb, 0xf8, 0xef));
    // Without autoFillBackground the palette's Window colour would not be painted behind the
    // children.
    window.setPalette(cream);
    window.setAutoFillBackground(true);

    // Worked out once and shared by both grids, so the 48 px and 32 px sections list the icons in
    // the same order.
    const QStringList names = iconNames();
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(section(QStringLiteral("48 px"), grid(names, 48, 12, ImageButton::TextLayout::Bottom)));
    layout->addWidget(section(QStringLiteral("32 px"), grid(names, 32, 12, ImageButton::TextLayout::Bottom)));
    layout->addWidget(section(QStringLiteral("状态 / 居中"), states()));

    window.show();
    // Show the keyboard focus ring on the focus example.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    // findChild searches the whole widget tree, so it finds the button nested inside the states
    // section.
    if (auto *focused = window.findChild<ImageButton *>(QStringLiteral("focusDemo")))
        focused->setFocus(Qt::TabFocusReason);

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // The 100 ms delay lets the window lay out and paint before grab; capturing window by
        // reference holds because it outlives app.exec.
        QTimer::singleShot(100, &window, [&window, file] {
            if (!window.grab().save(file))
                qWarning("icon-preview: cannot write %s", qPrintable(file));
            // The program quits with exit code 0 even when saving fails; only the warning reports
            // it.
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
