/*
 * Lays a report template out on pages and then draws, prints or exports the result. prepareReport
 * runs a Preparer that first plans which master data rows fit on each page between page header and
 * footer. It then emits each band's visible cells as PageItems, filling bracketed expressions
 * (page numbers, print time, fields, sums, caller variables) and formatting them with formatValue.
 * A PreparedReport paints pages in tenths of a millimetre scaled to any target, renders all pages
 * onto a paged device, or writes a PDF whose text maps are rewritten so CJK radicals copy as
 * ideographs. Fonts and decoded images are cached for one preparation.
 */
#include "reportengine.h"
#include "platform/db/decimal.h"
#include <QPagedPaintDevice>
#include <QPainter>
#include <QBuffer>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QRegularExpression>

namespace vestra::report {

namespace {

// Drawing unit: a tenth of a millimetre, so font pixel sizes stay fine enough.
constexpr double UnitsPerMM = 10.0;
// Space between a cell's frame and its text.
constexpr double TextPaddingMM = 0.8;

// Only built-in integer and floating types count; numeric strings and Decimal are handled
// separately by formatValue.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A format counts as a date or time pattern when it holds "yy" or "hh": "yyyy-MM-dd" and "hh:mm"
// qualify, while "#,##0.00" and "MM-dd" do not.
bool isDateFormat(const QString &format)
{
    return format.contains(QLatin1String("yy")) || format.contains(QLatin1String("hh"));
}

// A QDateTime passes through, a QDate becomes its midnight, and a string converts only when it
// matches the ISO date pattern; anything else gives an invalid QDateTime, which callers test with
// isValid.
QDateTime asDateTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    if (value.typeId() == QMetaType::QString) {
        static const QRegularExpression dateText(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2})?(\\.\\d+)?)?$"));
        const QString text = value.toString().trimmed();
        if (dateText.match(text).hasMatch()) {
            // Keeps at most the first 19 characters, which drops any fraction, and turns a space
            // separator into the T that ISODate parsing expects.
            QString normal = text.left(19);
            normal.replace(QLatin1Char(' '), QLatin1Char('T'));
            QDateTime result = QDateTime::fromString(normal, Qt::ISODate);
            // A string that fails to parse with its time falls back to the midnight of its first
            // ten characters.
            if (!result.isValid())
                result = QDate::fromString(text.left(10), Qt::ISODate).startOfDay();
            return result;
        }
    }
    return {};
}

// Null and invalid are false. Strings are false only when blank, "0" or "false" in any case, so
// "no" is true; other types use QVariant's conversion.
bool truthy(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
    }
    return value.toBool();
}

// One report being laid out.
class Preparer {
public:
    // Data set names are lowercased so that source() lookups ignore case; the template and input
    // are held by reference and must outlive the Preparer.
    Preparer(const ReportTemplate &report, const ReportInput &input) : m_report(report), m_input(input)
    {
        for (auto it = input.dataSets.cbegin(); it != input.dataSets.cend(); ++it)
            m_sources.insert(it.key().toLower(), it.value());
    }

    PreparedReport run();

private:
    // One page's half-open row range [firstRow, endRow) and whether the summary band prints on it.
    struct PagePlan {
        int firstRow = 0;
        int endRow = 0;
        bool summary = false;
    };
    // Where an expression is evaluated.
    struct Scope {
        BandKind band;
        int pageNo;
        int firstRow, endRow; // the rows of the page
        int row;              // the data band's row, or -1
    };

    void emitBand(PreparedPage &page, const Band &band, double top, const Scope &scope);
    QString evaluate(const QString &text, const QString &format, const Scope &scope);
    QString expression(const QString &expr, const QString &format, const Scope &scope, bool &known);
    const ReportDataSource *source(const QString &name) const { return m_sources.value(name.toLower()); }
    bool visible(const Cell &cell) const;
    const QFont &fontFor(const CellFont &font);
    const QImage &imageFor(const QByteArray &bytes);

    const ReportTemplate &m_report;
    const ReportInput &m_input;
    QHash<QString, const ReportDataSource *> m_sources;
    // The master band's data set; expressions on it follow the page's rows instead of the source's
    // current row.
    const ReportDataSource *m_dataSource = nullptr;
    // Set from the plan before any band is emitted, so TOTALPAGES is right on every page.
    int m_totalPages = 0;
    // Fonts already built, matched by CellFont equality with a linear search.
    QList<std::pair<CellFont, QFont>> m_fonts;
    // Keyed by the raw bytes, so identical pictures decode once.
    QHash<QByteArray, QImage> m_images;
};

PreparedReport Preparer::run()
{
    const Band *header = m_report.band(BandKind::PageHeader);
    const Band *data = m_report.band(BandKind::MasterData);
    const Band *footer = m_report.band(BandKind::PageFooter);
    const Band *summary = m_report.band(BandKind::Summary);
    const QSizeF size = m_report.page.sizeMM();
    const QMarginsF margins = m_report.page.margins;
    // Positions are millimetres from the page top. A 297 mm page with 10 mm margins, a 15 mm
    // header and a 12 mm footer gives bodyTop 25 and footerTop 275.
    const double bodyTop = margins.top() + (header ? header->height : 0);
    const double footerTop = size.height() - margins.bottom() - (footer ? footer->height : 0);
    const double rowHeight = data ? data->height : 0;
    // With no master band, or a data set name that matches nothing, there are no rows and the plan
    // holds one page.
    m_dataSource = data ? source(data->dataSet) : nullptr;
    const int rows = m_dataSource ? m_dataSource->rowCount() : 0;

    // Which rows go on which page: as many as fit between header and footer,
    // at least one per page; the summary after the last row, on a page of its
    // own when it no longer fits.
    constexpr double slack = 1e-6;
    QList<PagePlan> plan;
    PagePlan current;
    double y = bodyTop;
    for (int row = 0; row < rows; ++row) {
        // A new page starts only when the row would cross the footer and the page already has a
        // row, so an oversized band still prints one row per page. The slack keeps a row ending
        // exactly on footerTop. With the numbers above and 10 mm rows, 25 rows fit and the 26th
        // opens page two.
        if (y + rowHeight > footerTop + slack && current.endRow > current.firstRow) {
            plan.append(current);
            current = PagePlan{row, row, false};
            y = bodyTop;
        }
        current.endRow = row + 1;
        y += rowHeight;
    }
    if (summary) {
        // The summary takes a page of its own, with the empty range [rows, rows), only when it
        // does not fit under the last row. With no rows it stays on the single page whatever its
        // height.
        if (y + summary->height > footerTop + slack && current.endRow > current.firstRow) {
            plan.append(current);
            current = PagePlan{rows, rows, false};
        }
        current.summary = true;
    }
    plan.append(current);
    m_totalPages = int(plan.size());

    PreparedReport result;
    result.page = m_report.page;
    for (int p = 0; p < plan.size(); ++p) {
        const PagePlan &pagePlan = plan.at(p);
        PreparedPage page;
        // Header expressions see row -1, so a master field there shows the page's first row.
        Scope scope{BandKind::PageHeader, p + 1, pagePlan.firstRow, pagePlan.endRow, -1};
        if (header)
            emitBand(page, *header, margins.top(), scope);
        double rowTop = bodyTop;
        for (int row = pagePlan.firstRow; row < pagePlan.endRow; ++row) {
            scope.band = BandKind::MasterData;
            scope.row = row;
            // data is non-null here, because rows are only planned when a master band found its
            // data set.
            emitBand(page, *data, rowTop, scope);
            rowTop += rowHeight;
        }
        scope.row = -1;
        if (pagePlan.summary) {
            scope.band = BandKind::Summary;
            // The summary sits directly under the page's last row, while the footer stays at
            // footerTop.
            emitBand(page, *summary, rowTop, scope);
        }
        if (footer) {
            scope.band = BandKind::PageFooter;
            emitBand(page, *footer, footerTop, scope);
        }
        result.pages.append(std::move(page));
    }
    return result;
}

bool Preparer::visible(const Cell &cell) const
{
    QString condition = cell.visibleIf.trimmed();
    if (condition.isEmpty())
        return true;
    bool negate = false;
    // A leading "not " in any case inverts the result, so "not X" with an unanswered X makes the
    // cell visible.
    if (condition.startsWith(QLatin1String("not "), Qt::CaseInsensitive)) {
        negate = true;
        condition = condition.mid(4).trimmed();
    }
    // A variable nobody answers counts as false: a price cell stays hidden
    // rather than shown to someone who may not see it.
    const QVariant value = m_input.variable ? m_input.variable(condition) : QVariant();
    return truthy(value) != negate;
}

const QFont &Preparer::fontFor(const CellFont &font)
{
    for (const auto &[spec, made] : m_fonts)
        if (spec == font)
            return made;
    QFont made = cellFont(font);
    // Converts points to drawing units: 25.4/72 mm per point, times ten. 9 pt gives 31.75, rounded
    // to 32, and the result is never below 1.
    made.setPixelSize(std::max(1, qRound(font.size * 25.4 / 72.0 * UnitsPerMM)));
    m_fonts.append({font, made});
    return m_fonts.last().second;
}

const QImage &Preparer::imageFor(const QByteArray &bytes)
{
    auto it = m_images.find(bytes);
    if (it == m_images.end())
        it = m_images.insert(bytes, QImage::fromData(bytes));
    return *it;
}

void Preparer::emitBand(PreparedPage &page, const Band &band, double top, const Scope &scope)
{
    // Hidden collapsing cells are gathered first because every visible cell's shift depends on all
    // of them, whatever their order.
    QList<const Cell *> collapsed;
    for (const Cell &cell : band.cells)
        if (cell.collapse && !visible(cell))
            collapsed.append(&cell);
    for (const Cell &cell : band.cells) {
        if (!visible(cell))
            continue;
        // Hidden collapsing cells to the left on the same line close up.
        double shift = 0;
        // A hidden collapsing cell counts when it ends at or left of this cell's left edge (0.01
        // mm tolerance) and the vertical extents overlap; two hidden 20 mm columns move a cell 40
        // mm left.
        for (const Cell *gone : collapsed)
            if (gone->rect.right() <= cell.rect.left() + 0.01 && gone->rect.top() < cell.rect.bottom() &&
                cell.rect.top() < gone->rect.bottom())
                shift += gone->rect.width();
        PageItem item;
        item.kind = cell.kind;
        // Cell rectangles are relative to the left margin and the band top; items carry page
        // millimetres.
        item.rect = cell.rect.translated(m_report.page.margins.left() - shift, top);
        item.frame = cell.frame;
        item.lineWidth = cell.lineWidth;
        if (cell.kind == CellKind::Text) {
            item.text = evaluate(cell.text, cell.format, scope);
            item.font = fontFor(cell.font);
            item.align = cell.align;
            item.wrap = cell.wrap;
        } else if (cell.kind == CellKind::Picture) {
            // Line and frame cells carry only their rectangle, frame sides and line width.
            item.image = imageFor(cell.image);
        }
        page.items.append(std::move(item));
    }
}

// Copies text around bracket pairs and replaces each [expr] with its value, using the cell's one
// format for every expression. An expression that expression() does not know stays with its
// brackets, and an unmatched [ copies the rest unchanged. "Page [Page#] of [TotalPages]" on page 2
// of 5 gives "Page 2 of 5".
QString Preparer::evaluate(const QString &text, const QString &format, const Scope &scope)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString result;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            result += QStringView(text).mid(from);
            break;
        }
        result += QStringView(text).mid(from, open - from);
        bool known = false;
        const QString value = expression(text.mid(open + 1, close - open - 1).trimmed(), format, scope, known);
        result += known ? value : QStringView(text).mid(open, close - open + 1).toString();
        from = close + 1;
    }
    return result;
}

QString Preparer::expression(const QString &expr, const QString &format, const Scope &scope, bool &known)
{
    known = true;
    // Keywords compare in upper case, so page#, Page# and PAGE# are the same.
    const QString upper = expr.toUpper();
    if (upper == QLatin1String("PAGE#"))
        return QString::number(scope.pageNo);
    if (upper == QLatin1String("TOTALPAGES"))
        return QString::number(m_totalPages);
    if (upper == QLatin1String("DATE"))
        return m_input.printTime.toString(QStringLiteral("yyyy-MM-dd"));
    if (upper == QLatin1String("TIME"))
        return m_input.printTime.toString(QStringLiteral("hh:mm:ss"));

    QString reference = expr;
    // "sum(Orders.Amount)" is reduced to the reference Orders.Amount.
    const bool sum = upper.startsWith(QLatin1String("SUM(")) && upper.endsWith(QLatin1Char(')'));
    if (sum)
        reference = expr.mid(4, expr.size() - 5).trimmed();
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    // Data is used only when the text before the first dot names a data set; other names fall
    // through to the variables.
    const ReportDataSource *data = dot > 0 ? source(reference.left(dot)) : nullptr;
    if (data) {
        const QString field = reference.mid(dot + 1).trimmed();
        // A missing field of a known data set is still known, so it prints empty instead of
        // keeping its brackets.
        if (!data->hasField(field))
            return {};
        // Fields the reader may not see print empty, in sums too.
        if (m_input.hiddenField && m_input.hiddenField(reference.left(dot), field))
            return {};
        if (sum) {
            // In the page footer the rows of this page, elsewhere all of them.
            int first = 0, end = data->rowCount();
            // Only a page-footer sum over the master set is limited to the page's rows: rows
            // 25..49 on page two. The summary and other data sets sum every row.
            if (scope.band == BandKind::PageFooter && data == m_dataSource) {
                first = scope.firstRow;
                end = scope.endRow;
            }
            db::Decimal total;
            for (int row = first; row < end; ++row)
                total += db::Decimal::fromVariant(data->value(row, field));
            return formatValue(total.toVariant(), format);
        }
        // On other data sets a field takes that source's current row. On the master set a data
        // band uses its own row, the header the page's first row, and the footer or summary the
        // page's last row. A summary alone on its page has an empty range and keeps the current
        // row.
        int row = data->currentRow();
        if (data == m_dataSource) {
            if (scope.row >= 0)
                row = scope.row;
            else if (scope.endRow > scope.firstRow)
                row = scope.band == BandKind::PageHeader ? scope.firstRow : scope.endRow - 1;
        }
        // A row outside 0..rowCount-1 prints empty.
        if (row < 0 || row >= data->rowCount())
            return {};
        return formatValue(data->value(row, field), format);
    }
    // Other names go to the variable callback; SUM of a variable is never resolved, and an invalid
    // answer leaves the expression unknown.
    if (m_input.variable && !sum) {
        const QVariant value = m_input.variable(expr);
        if (value.isValid())
            return formatValue(value, format);
    }
    known = false;
    return {};
}

// The CJK faces draw a radical (⻚ U+2EDA) and its ideograph (页 U+9875)
// with one glyph, and the PDF writer names each glyph after the lowest code
// point that maps to it: copied or searched text would read "第 1 ⻚". This
// maps every such radical to the ideograph of its glyph.
const QHash<ushort, ushort> &radicalTwins()
{
    // Built once from the default cell font. Each radical in U+2E80..U+2FDF that has a glyph is
    // paired with the lowest ideograph in U+3400..U+4DBF or U+4E00..U+9FFF drawn with the same
    // glyph. With no usable font the map is empty and PDFs are left unchanged.
    static const QHash<ushort, ushort> twins = [] {
        QHash<ushort, ushort> result;
        const QRawFont raw = QRawFont::fromFont(cellFont(CellFont{}));
        if (!raw.isValid())
            return result;
        constexpr ushort first = 0x2E80, last = 0x2FDF;
        QString radicals;
        for (ushort r = first; r <= last; ++r)
            radicals += QChar(r);
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
        QHash<quint32, ushort> byGlyph;
        // Glyph 0 is the missing glyph, so radicals the font lacks are left out.
        for (int i = 0; i < radicalGlyphs.size(); ++i)
            if (radicalGlyphs.at(i) != 0)
                byGlyph.insert(radicalGlyphs.at(i), ushort(first + i));
        QString ideographs;
        for (uint u = 0x3400; u <= 0x9FFF; ++u)
            if (u <= 0x4DBF || u >= 0x4E00)
                ideographs += QChar(ushort(u));
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        for (int i = 0; i < glyphs.size(); ++i) {
            const auto it = byGlyph.constFind(glyphs.at(i));
            // Keeps the first, lowest ideograph found for each radical.
            if (it != byGlyph.cend() && !result.contains(*it))
                result.insert(*it, ideographs.at(i).unicode());
        }
        return result;
    }();
    return twins;
}

// Rewrites the text maps (ToUnicode) of a PDF so that radicals read as their
// ideographs. The maps are plain text and every code keeps its four hex
// digits, so no offset in the file moves.
void repairTextMaps(QByteArray &pdf)
{
    const QHash<ushort, ushort> &twins = radicalTwins();
    if (twins.isEmpty())
        return;
    // A bfrange line starts with two source codes (low and high) and a bfchar line with one, so
    // the number of leading tokens to skip differs.
    for (const auto &[begin, end, sources] : {std::tuple{QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange"), 2},
                                              std::tuple{QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar"), 1}}) {
        qsizetype from = 0;
        while ((from = pdf.indexOf(begin, from)) >= 0) {
            const qsizetype stop = pdf.indexOf(end, from);
            if (stop < 0)
                break;
            qsizetype lineStart = from + begin.size();
            while (lineStart < stop) {
                qsizetype lineEnd = pdf.indexOf('\n', lineStart);
                if (lineEnd < 0 || lineEnd > stop)
                    lineEnd = stop;
                // Each line: the source code(s), then the code point(s) they stand for.
                int token = 0;
                for (qsizetype at = pdf.indexOf('<', lineStart); at >= 0 && at < lineEnd; at = pdf.indexOf('<', at + 1)) {
                    // Only destination tokens of exactly four hex digits are rewritten; with the
                    // pair above, a bfchar line "<0123> <2EDA>" becomes "<0123> <9875>".
                    if (token++ < sources || at + 5 >= lineEnd || pdf.at(at + 5) != '>')
                        continue;
                    bool ok = false;
                    const ushort code = QByteArray(pdf.constData() + at + 1, 4).toUShort(&ok, 16);
                    const auto twin = ok ? twins.constFind(code) : twins.cend();
                    if (twin != twins.cend())
                        pdf.replace(at + 1, 4, QByteArray::number(*twin, 16).rightJustified(4, '0').toUpper());
                }
                lineStart = lineEnd + 1;
            }
            // The next search starts at this block's end; a block without an end marker stops the
            // search.
            from = stop;
        }
    }
}

} // namespace

// Null or invalid prints empty. Date formats and date values print as dates when they convert;
// numbers, Decimals and values under a non-date format go to db::formatDecimal when they read as a
// number. A string that is a midnight date prints as yyyy-MM-dd, other strings lose trailing
// spaces, and the rest uses toString.
QString formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isDateFormat(format) || value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime moment = asDateTime(value);
        if (moment.isValid()) {
            if (!format.isEmpty())
                return moment.toString(format);
            // Without a format, a midnight value prints only its date and any other value prints
            // date and seconds.
            return moment.time() == QTime(0, 0) ? moment.toString(QStringLiteral("yyyy-MM-dd"))
                                                : moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
    }
    const bool numeric = isNumber(value) || value.userType() == qMetaTypeId<db::Decimal>();
    // A non-date format also tries strings as numbers, so "12.5" under "0.00" is formatted
    // numerically; if that reading fails, the value falls through.
    if (numeric || (!format.isEmpty() && !isDateFormat(format))) {
        bool ok = false;
        const db::Decimal number = db::Decimal::fromVariant(value, &ok);
        if (ok)
            return db::formatDecimal(number, isDateFormat(format) ? QString() : format);
    }
    if (value.typeId() == QMetaType::QString) {
        const QDateTime moment = asDateTime(value);
        if (moment.isValid() && moment.time() == QTime(0, 0))
            return moment.toString(QStringLiteral("yyyy-MM-dd"));
        // char(n) columns come padded.
        QString text = value.toString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    return value.toString();
}

QFont cellFont(const CellFont &font)
{
    QFont result;
    // The template's family comes first, with common CJK faces as fallbacks; fontFor later
    // replaces the point size with a pixel size in drawing units.
    result.setFamilies({font.family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                        QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    result.setPointSizeF(font.size);
    // Shaped Latin text takes glyphs a PDF reader cannot turn back into
    // letters (a document number would copy as "XS" without its digits).
    result.setStyleStrategy(QFont::PreferNoShaping);
    result.setKerning(false);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

PreparedReport prepareReport(const ReportTemplate &report, const ReportInput &input)
{
    return Preparer(report, input).run();
}

// Items in millimetres become tenths of a millimetre, and the painter scale maps the whole page
// onto target, whatever its aspect ratio; an out-of-range index draws nothing.
void PreparedReport::paintPage(QPainter &painter, int index, const QRectF &target) const
{
    if (index < 0 || index >= pages.size())
        return;
    const QSizeF size = page.sizeMM();
    painter.save();
    painter.translate(target.topLeft());
    // An A4 page of 2100 x 2970 units drawn into 4960 x 7016 scales by about 2.362 both ways.
    painter.scale(target.width() / (size.width() * UnitsPerMM), target.height() / (size.height() * UnitsPerMM));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PageItem &item : pages.at(index).items) {
        const QRectF rect(item.rect.x() * UnitsPerMM, item.rect.y() * UnitsPerMM, item.rect.width() * UnitsPerMM,
                          item.rect.height() * UnitsPerMM);
        // Lines are at least 0.5 units (0.05 mm) wide, so a zero line width still prints.
        QPen pen(Qt::black, std::max(0.5, item.lineWidth * UnitsPerMM));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        switch (item.kind) {
        case CellKind::Line:
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            // continue skips drawFrame: a line cell's rectangle is the line itself, drawn corner
            // to corner.
            continue;
        case CellKind::Picture:
            drawPicture(painter, rect, item.image);
            break;
        case CellKind::Text:
            if (!item.text.isEmpty()) {
                painter.setFont(item.font);
                // Text keeps 0.8 mm clear of the left and right edges and has no vertical inset.
                const double pad = TextPaddingMM * UnitsPerMM;
                painter.drawText(rect.adjusted(pad, 0, -pad, 0), int(item.align) | (item.wrap ? Qt::TextWordWrap : 0), item.text);
            }
            break;
        case CellKind::Frame:
            break;
        }
        // A frame cell with no sides set draws all four; other kinds draw only the sides they
        // have.
        drawFrame(painter, rect, item.kind == CellKind::Frame && !item.frame ? int(FrameAll) : item.frame);
    }
    painter.restore();
}

void drawFrame(QPainter &painter, const QRectF &rect, int sides)
{
    if (sides & FrameLeft)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (sides & FrameTop)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (sides & FrameRight)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (sides & FrameBottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void drawPicture(QPainter &painter, const QRectF &rect, const QImage &image)
{
    if (image.isNull())
        return;
    // Scales the image to fit the cell with its aspect ratio kept and centres it; 200 x 100 in a
    // 40 x 40 cell draws at 40 x 20, 10 units below the top.
    QRectF place(QPointF(0, 0), QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio));
    place.moveCenter(rect.center());
    painter.drawImage(place, image);
}

bool PreparedReport::render(QPagedPaintDevice &device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The target is the device's whole paint area; exportPdf sets zero layout margins so that this
    // is the full sheet.
    const QRectF target(0, 0, device.width(), device.height());
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, i, target);
    }
    return painter.end();
}

bool PreparedReport::exportPdf(const QString &path, QString *error) const
{
    // Renders into memory first so that the text maps are rewritten before anything reaches the
    // disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own block, so it is gone before the buffer's bytes are read.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Vestra"));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(page.size), page.orientation, QMarginsF(0, 0, 0, 0)));
        if (!render(writer)) {
            if (error)
                *error = QStringLiteral("无法生成 PDF");
            return false;
        }
    }
    QByteArray pdf = buffer.data();
    repairTextMaps(pdf);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// The non-empty text items of one page in emission order; an out-of-range index gives an empty
// list.
QStringList PreparedReport::pageTexts(int index) const
{
    QStringList texts;
    if (index < 0 || index >= pages.size())
        return texts;
    for (const PageItem &item : pages.at(index).items)
        if (item.kind == CellKind::Text && !item.text.isEmpty())
            texts.append(item.text);
    return texts;
}

} // namespace vestra::report
