#pragma once
#include "reporttemplate.h"
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QVariant>
#include <functional>

class QPainter;
class QPrinter;
class QPagedPaintDevice;

namespace vestra::report {

// The rows a template reads under one data set name.
class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual int rowCount() const = 0;
    // The row that references from outside the data band read.
    virtual int currentRow() const { return 0; }
    virtual bool hasField(const QString &field) const = 0;
    virtual QVariant value(int row, const QString &field) const = 0;
};

// What a report is prepared from.
struct ReportInput {
    // Data sets by name (matched without regard to case).
    QHash<QString, const ReportDataSource *> dataSets;
    // Answers report variables (visibility conditions, [NAME]); an invalid
    // value for a name it does not know.
    std::function<QVariant(const QString &name)> variable;
    // Fields (data set name, field name) that print empty whatever the
    // template says: the money the reader may not see. None when unset.
    std::function<bool(const QString &dataSet, const QString &field)> hiddenField;
    // The print date and time the pages show.
    QDateTime printTime = QDateTime::currentDateTime();
};

// One thing drawn on a prepared page, placed in millimetres.
struct PageItem {
    CellKind kind = CellKind::Text;
    QRectF rect;
    QString text;
    QFont font;
    Qt::Alignment align;
    bool wrap = false;
    int frame = 0;
    double lineWidth = 0.2;
    QImage image;
};

struct PreparedPage {
    QList<PageItem> items;
};

// The pages of a report, ready to draw.
class PreparedReport {
public:
    PageSetup page;
    QList<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Draws page `index` (from 0) scaled into the target rectangle (device
    // coordinates of the painter); the page's white is not filled.
    void paintPage(QPainter &painter, int index, const QRectF &target) const;
    // Every page, each on a page of the device (a printer or a PDF writer);
    // false when the device cannot be painted on.
    bool render(QPagedPaintDevice &device) const;
    // The pages as a PDF file; false with the reason when it cannot be written.
    bool exportPdf(const QString &path, QString *error = nullptr) const;
    // The texts of page `index` in the order they are drawn (tests, search).
    QStringList pageTexts(int index) const;
};

// Lays the template's bands out over the data. Never throws for data: a
// reference to a data set or field that is missing prints empty.
PreparedReport prepareReport(const ReportTemplate &report, const ReportInput &input);

// The text of one value under a cell's format: numbers through the number
// format ("0.00", "#,##0.00"), dates and times through a date format
// ("yyyy-MM-dd"); without a format numbers print as they are, without
// trailing zeros, and datetimes without a time of midnight.
QString formatValue(const QVariant &value, const QString &format);

// Draws the sides of a frame (FrameSide bits; a frame cell without sides
// gets all four) with the painter's pen, and a picture fitted into a
// rectangle, kept in proportion and centred.
void drawFrame(QPainter &painter, const QRectF &rect, int sides);
void drawPicture(QPainter &painter, const QRectF &rect, const QImage &image);

// The font of a cell, with CJK faces behind the named one.
QFont cellFont(const CellFont &font);

} // namespace vestra::report
