/*
 * Reads and writes report templates as JSON. toJson writes the page setup, then each band with its
 * cells through cellToJson; fromJson checks the format name and version, then rebuilds the bands
 * and cells through cellFromJson. Enums and alignment flags map to names through small Named
 * tables: an unknown value is written as the table's first name, while an unknown name read back
 * throws TemplateError. load and save wrap these in file access, and save uses QSaveFile so the
 * target is replaced only when the whole text was written.
 */
#include "reporttemplate.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace vestra::report {

namespace {

// fromJson refuses any document whose "format" is not exactly this text.
const char *const FormatName = "vestra-report";

// Pairs a name as written in the file with the int value of an enum or Qt flag.
struct Named {
    const char *name;
    int value;
};

// The first entry of each table is what nameOf writes for a value it cannot find.
const Named bandKinds[] = {{"pageHeader", int(BandKind::PageHeader)},
                           {"masterData", int(BandKind::MasterData)},
                           {"pageFooter", int(BandKind::PageFooter)},
                           {"summary", int(BandKind::Summary)}};
const Named cellKinds[] = {{"text", int(CellKind::Text)},
                           {"line", int(CellKind::Line)},
                           {"frame", int(CellKind::Frame)},
                           {"picture", int(CellKind::Picture)}};
const Named horizontal[] = {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
const Named vertical[] = {{"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};

// Exact, case-sensitive linear search; `what` names the kind of item in the error message shown to
// the user.
template <std::size_t N>
int valueOf(const Named (&table)[N], const QString &name, const char *what)
{
    for (const Named &entry : table)
        if (name == QLatin1String(entry.name))
            return entry.value;
    throw TemplateError(QStringLiteral("模板中的%1“%2”无法识别").arg(QString::fromUtf8(what), name).toStdString());
}

// Writing never fails: a value with no entry, such as an alignment with no horizontal bit, is
// saved under the first name ("left").
template <std::size_t N>
QString nameOf(const Named (&table)[N], int value)
{
    for (const Named &entry : table)
        if (entry.value == value)
            return QLatin1String(entry.name);
    return QLatin1String(table[0].name);
}

// Millimetres kept to a hundredth, so a saved file reads back to the same numbers.
double mm(double value)
{
    // Example: 10.004 × 100 = 1000.4, which rounds to 1000, giving 10.0.
    return std::round(value * 100.0) / 100.0;
}

// Keys equal to their defaults are left out, and font, alignment and wrap are written only for
// text cells; cellFromJson fills the same defaults back in.
QJsonObject cellToJson(const Cell &cell)
{
    QJsonObject object;
    object[QLatin1String("kind")] = nameOf(cellKinds, int(cell.kind));
    object[QLatin1String("x")] = mm(cell.rect.x());
    object[QLatin1String("y")] = mm(cell.rect.y());
    object[QLatin1String("w")] = mm(cell.rect.width());
    object[QLatin1String("h")] = mm(cell.rect.height());
    if (!cell.text.isEmpty())
        object[QLatin1String("text")] = cell.text;
    if (!cell.format.isEmpty())
        object[QLatin1String("format")] = cell.format;
    if (cell.kind == CellKind::Text) {
        QJsonObject font;
        font[QLatin1String("family")] = cell.font.family;
        font[QLatin1String("size")] = cell.font.size;
        if (cell.font.bold)
            font[QLatin1String("bold")] = true;
        if (cell.font.italic)
            font[QLatin1String("italic")] = true;
        object[QLatin1String("font")] = font;
        // The flags are split by mask into one horizontal and one vertical name; cellFromJson ORs
        // the two back together.
        object[QLatin1String("align")] = nameOf(horizontal, int(cell.align & Qt::AlignHorizontal_Mask));
        object[QLatin1String("valign")] = nameOf(vertical, int(cell.align & Qt::AlignVertical_Mask));
        if (cell.wrap)
            object[QLatin1String("wrap")] = true;
    }
    // Sides are written in the order l, t, r, b; a frame of FrameLeft | FrameRight becomes "lr".
    if (cell.frame) {
        QString sides;
        if (cell.frame & FrameLeft)
            sides += QLatin1Char('l');
        if (cell.frame & FrameTop)
            sides += QLatin1Char('t');
        if (cell.frame & FrameRight)
            sides += QLatin1Char('r');
        if (cell.frame & FrameBottom)
            sides += QLatin1Char('b');
        object[QLatin1String("frame")] = sides;
    }
    if (cell.lineWidth != 0.2)
        object[QLatin1String("lineWidth")] = cell.lineWidth;
    if (!cell.visibleIf.isEmpty())
        object[QLatin1String("visibleIf")] = cell.visibleIf;
    if (cell.collapse)
        object[QLatin1String("collapse")] = true;
    if (!cell.image.isEmpty())
        object[QLatin1String("image")] = QString::fromLatin1(cell.image.toBase64());
    return object;
}

// Every key is optional: a missing kind reads as text, missing alignment as left and middle, and
// missing geometry as zero.
Cell cellFromJson(const QJsonObject &object)
{
    Cell cell;
    cell.kind = CellKind(valueOf(cellKinds, object.value(QLatin1String("kind")).toString(QStringLiteral("text")), "单元类型"));
    cell.rect = QRectF(object.value(QLatin1String("x")).toDouble(), object.value(QLatin1String("y")).toDouble(),
                       object.value(QLatin1String("w")).toDouble(), object.value(QLatin1String("h")).toDouble());
    cell.text = object.value(QLatin1String("text")).toString();
    cell.format = object.value(QLatin1String("format")).toString();
    const QJsonObject font = object.value(QLatin1String("font")).toObject();
    // With a font object present, a missing bold or italic reads as false; without one, the whole
    // CellFont default stays.
    if (!font.isEmpty()) {
        cell.font.family = font.value(QLatin1String("family")).toString(cell.font.family);
        cell.font.size = font.value(QLatin1String("size")).toDouble(cell.font.size);
        cell.font.bold = font.value(QLatin1String("bold")).toBool();
        cell.font.italic = font.value(QLatin1String("italic")).toBool();
    }
    // Checked even when there is no font object, so a file can fail only through an explicit size
    // of zero or less.
    if (cell.font.size <= 0)
        throw TemplateError("模板中的字号必须大于零");
    cell.align = Qt::Alignment(valueOf(horizontal, object.value(QLatin1String("align")).toString(QStringLiteral("left")), "对齐方式") |
                               valueOf(vertical, object.value(QLatin1String("valign")).toString(QStringLiteral("middle")), "对齐方式"));
    cell.wrap = object.value(QLatin1String("wrap")).toBool();
    const QString sides = object.value(QLatin1String("frame")).toString();
    // Repeated letters just set the same bit again ("ll" is FrameLeft); any other character, an
    // upper-case one included, throws.
    for (QChar side : sides) {
        if (side == QLatin1Char('l'))
            cell.frame |= FrameLeft;
        else if (side == QLatin1Char('t'))
            cell.frame |= FrameTop;
        else if (side == QLatin1Char('r'))
            cell.frame |= FrameRight;
        else if (side == QLatin1Char('b'))
            cell.frame |= FrameBottom;
        else
            throw TemplateError(QStringLiteral("模板中的边框“%1”无法识别").arg(sides).toStdString());
    }
    // The default 0.2 matches the value that cellToJson leaves out.
    cell.lineWidth = object.value(QLatin1String("lineWidth")).toDouble(0.2);
    cell.visibleIf = object.value(QLatin1String("visibleIf")).toString();
    cell.collapse = object.value(QLatin1String("collapse")).toBool();
    cell.image = QByteArray::fromBase64(object.value(QLatin1String("image")).toString().toLatin1());
    return cell;
}

} // namespace

// QPageSize gives portrait dimensions; landscape swaps them, so A4 210×297 becomes 297×210.
QSizeF PageSetup::sizeMM() const
{
    const QSizeF size = QPageSize(this->size).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QString bandKindName(BandKind kind)
{
    return nameOf(bandKinds, int(kind));
}

// The pointer points into `bands` and stays valid only while that list is not changed; with
// duplicate kinds only the first is found.
Band *ReportTemplate::band(BandKind kind)
{
    for (Band &band : bands)
        if (band.kind == kind)
            return &band;
    return nullptr;
}

const Band *ReportTemplate::band(BandKind kind) const
{
    // The non-const search only reads, so reusing it through const_cast leaves the template
    // unchanged.
    return const_cast<ReportTemplate *>(this)->band(kind);
}

ReportTemplate ReportTemplate::fromJson(const QByteArray &json)
{
    // On a parse error, or when the root is not an object, object() is empty, so both cases fail
    // the format check with the same message.
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError || root.value(QLatin1String("format")).toString() != QLatin1String(FormatName))
        throw TemplateError("文件不是本系统的报表模板");
    // A missing version reads as 0 and is refused, just like one above TemplateVersion.
    const int version = root.value(QLatin1String("version")).toInt();
    if (version < 1 || version > TemplateVersion)
        throw TemplateError(QStringLiteral("报表模板的版本（%1）比本程序新，请升级程序").arg(version).toStdString());

    ReportTemplate result;
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    // Only these four sizes are known: a missing size means A4, and any other name throws.
    const QString size = page.value(QLatin1String("size")).toString(QStringLiteral("A4"));
    const Named sizes[] = {{"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter}};
    result.page.size = QPageSize::PageSizeId(valueOf(sizes, size, "纸张"));
    // Any orientation other than "landscape", a missing one included, reads as portrait.
    result.page.orientation = page.value(QLatin1String("orientation")).toString() == QLatin1String("landscape")
                                  ? QPageLayout::Landscape
                                  : QPageLayout::Portrait;
    const QJsonArray margins = page.value(QLatin1String("margins")).toArray();
    // The margins are taken only when exactly four numbers are given; otherwise the PageSetup
    // defaults stay.
    if (margins.size() == 4)
        result.page.margins = QMarginsF(margins[0].toDouble(), margins[1].toDouble(), margins[2].toDouble(), margins[3].toDouble());

    // Bands keep their file order. A missing kind reads as an empty name and throws, and a missing
    // height reads as 0.
    for (const QJsonValue &bandValue : root.value(QLatin1String("bands")).toArray()) {
        const QJsonObject object = bandValue.toObject();
        Band band;
        band.kind = BandKind(valueOf(bandKinds, object.value(QLatin1String("kind")).toString(), "区域类型"));
        band.height = object.value(QLatin1String("height")).toDouble();
        if (band.height < 0)
            throw TemplateError("模板中的区域高度不能为负");
        band.dataSet = object.value(QLatin1String("dataSet")).toString();
        for (const QJsonValue &cellValue : object.value(QLatin1String("cells")).toArray())
            band.cells.append(cellFromJson(cellValue.toObject()));
        result.bands.append(band);
    }
    return result;
}

QByteArray ReportTemplate::toJson() const
{
    QJsonObject root;
    root[QLatin1String("format")] = QLatin1String(FormatName);
    root[QLatin1String("version")] = TemplateVersion;
    QJsonObject pageObject;
    // A page size outside this table is saved as "A4".
    const Named sizes[] = {{"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter}};
    pageObject[QLatin1String("size")] = nameOf(sizes, page.size);
    pageObject[QLatin1String("orientation")] =
        page.orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    // Unlike heights and cell rectangles, the margins are written without rounding to a hundredth.
    pageObject[QLatin1String("margins")] =
        QJsonArray{page.margins.left(), page.margins.top(), page.margins.right(), page.margins.bottom()};
    root[QLatin1String("page")] = pageObject;
    QJsonArray bandArray;
    for (const Band &band : bands) {
        QJsonObject object;
        object[QLatin1String("kind")] = bandKindName(band.kind);
        object[QLatin1String("height")] = mm(band.height);
        if (!band.dataSet.isEmpty())
            object[QLatin1String("dataSet")] = band.dataSet;
        QJsonArray cells;
        for (const Cell &cell : band.cells)
            cells.append(cellToJson(cell));
        object[QLatin1String("cells")] = cells;
        bandArray.append(object);
    }
    root[QLatin1String("bands")] = bandArray;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("无法读取报表文件 %1").arg(path).toStdString());
    // Parse and content errors come from fromJson as TemplateError.
    return fromJson(file.readAll());
}

void ReportTemplate::save(const QString &path) const
{
    QSaveFile file(path);
    // The conditions short-circuit, so commit runs only after a successful open and write. When
    // any step fails, the uncommitted QSaveFile discards its temporary file and the old file stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson()) < 0 || !file.commit())
        throw TemplateError(QStringLiteral("无法保存报表文件 %1：%2").arg(path, file.errorString()).toStdString());
}

} // namespace vestra::report
