/*
 * Reads one sheet of an .xlsx package by streaming its XML parts through QXmlStreamReader.
 * ReadSheet opens the package and loads the shared-string table when there is one. It finds the
 * sheet's part through xl/workbook.xml and its relations file. It then walks the sheet's cells
 * into SheetData, growing row and cell lists as the references require. Any XML error,
 * out-of-range reference or bad shared-string index ends in the one SheetError thrown by
 * damagedSheet.
 */
#include "sheetreader.h"
#include <QHash>
#include <QXmlStreamReader>
#include "zippackage.h"

namespace vestra::sheet {

namespace {

// The largest sheet a workbook holds (Excel's own limits).
constexpr int MaxRows = 1048576;
// parseReference and ReadSheet reject positions beyond these limits, so a damaged reference cannot
// make the row and cell lists grow past them.
constexpr int MaxColumns = 16384;

// [[noreturn]] lets callers such as sheetPart end after calling it, without a return statement.
[[noreturn]] void damagedSheet()
{
    throw SheetError(QStringLiteral("文件已损坏，工作表的内容无法读取；请在Excel中打开它，另存后再导入"));
}

// QXmlStreamReader reports atEnd on an error, so the parsing loops stop there; this turns that
// stop into a SheetError instead of a silently truncated result.
void checkXml(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        damagedSheet();
}

// The texts every "s" cell points into; rich text runs are joined.
QStringList sharedStrings(const QByteArray &data)
{
    // The list index is the position of each si element, which is what an "s" cell holds. The text
    // of every t element in an item, rich text runs included, is concatenated. rPh is skipped
    // because its own t elements would otherwise be added to the text.
    QStringList strings;
    QXmlStreamReader xml(data);
    QString current;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (inItem && xml.name() == u"t") {
                current += xml.readElementText();
            } else if (xml.name() == u"rPh") {
                xml.skipCurrentElement(); // phonetic hints are not part of the text
            }
        } else if (xml.isEndElement() && xml.name() == u"si") {
            strings.append(current);
            inItem = false;
        }
    }
    checkXml(xml);
    return strings;
}

// The part name of the sheet with this index, through the workbook's relations.
QString sheetPart(const ZipPackage &zip, int sheetIndex)
{
    // Relation ids are gathered in the order the sheet elements appear, which is the sheet order
    // sheetIndex counts in. The attribute is matched by local name, whatever its namespace prefix.
    QStringList relationIds;
    {
        QXmlStreamReader xml(zip.read(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"sheet")
                continue;
            // r:id: the relation that names the sheet's part.
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"id")
                    relationIds.append(attribute.value().toString());
            }
        }
        checkXml(xml);
    }
    // Any index on a workbook without sheets, or past its last sheet, is refused; the message
    // shows the index counted from 1.
    if (sheetIndex < 0 || sheetIndex >= relationIds.size())
        throw SheetError(sheetIndex == 0 ? QStringLiteral("工作簿中没有工作表")
                                         : QStringLiteral("工作簿中没有第%1个工作表").arg(sheetIndex + 1));

    QXmlStreamReader xml(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship"
            && xml.attributes().value(QLatin1String("Id")) == relationIds[sheetIndex]) {
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A relative Target is resolved against xl/, so "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml". An absolute "/xl/worksheets/sheet2.xml" just loses its
            // slash.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    checkXml(xml);
    // If no relation carries that id, the package is damaged.
    damagedSheet();
}

// "C12" -> row 11, column 2; false when it is no cell reference.
bool parseReference(QStringView reference, int &row, int &column)
{
    // Up to three letters build a base-26 number with A as 1: "AB3" gives 1*26+2 = 28, so column
    // 27 and row 2. A fourth letter, a non-Latin letter, missing digits or a position past
    // XFD1048576 gives false.
    int letters = 0;
    column = 0;
    while (letters < reference.size() && reference[letters].isLetter()) {
        const char16_t letter = reference[letters].toUpper().unicode();
        if (letter < u'A' || letter > u'Z' || letters >= 3)
            return false;
        column = column * 26 + (letter - u'A' + 1);
        ++letters;
    }
    bool ok = false;
    row = reference.mid(letters).toInt(&ok) - 1;
    --column;
    return ok && letters > 0 && row >= 0 && column >= 0 && row < MaxRows && column < MaxColumns;
}

QVariant cellValue(const QString &type, const QString &text, const QStringList &strings)
{
    // An "s" value is an index into the shared strings; a non-numeric or out-of-range index means
    // damage. Booleans are true only for "1", and error values stay text. An empty value is
    // invalid. Anything else becomes a double, or stays text if it does not parse as one.
    if (type == u"s") {
        bool ok = false;
        const int index = text.toInt(&ok);
        if (!ok || index < 0 || index >= strings.size())
            damagedSheet();
        return strings[index];
    }
    if (type == u"str" || type == u"inlineStr" || type == u"e")
        return text;
    if (type == u"b")
        return text == u"1";
    if (text.isEmpty())
        return {};
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? QVariant(number) : QVariant(text);
}

} // namespace

SheetData ReadSheet(const QString &path, int sheetIndex)
{
    const ZipPackage zip(path);
    const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    // A workbook without shared strings is accepted; any "s" cell in it then fails as damaged.
    const QStringList strings = zip.contains(stringsPart) ? sharedStrings(zip.read(stringsPart)) : QStringList();
    const QString part = sheetPart(zip, sheetIndex);

    SheetData sheet;
    QXmlStreamReader xml(zip.read(part));
    // row and column carry the last cell's position, so a cell without an r attribute goes right
    // after the previous one, and a row without r follows the previous row.
    int row = -1, column = -1;
    QString type, text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"row") {
                bool ok = false;
                const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                row = ok ? number - 1 : row + 1;
                if (row < 0 || row >= MaxRows)
                    damagedSheet();
                column = -1;
            } else if (xml.name() == u"c") {
                int cellRow = 0, cellColumn = 0;
                if (parseReference(xml.attributes().value(QLatin1String("r")), cellRow, cellColumn)) {
                    row = cellRow;
                    column = cellColumn;
                } else if (xml.attributes().hasAttribute(QLatin1String("r")) || ++column >= MaxColumns) {
                    damagedSheet(); // a reference beyond any sheet, or more cells than a row holds
                }
                type = xml.attributes().value(QLatin1String("t")).toString();
                text.clear();
            } else if (xml.name() == u"v" || xml.name() == u"t") {
                text += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"c" && row >= 0) {
            const QVariant value = cellValue(type, text, strings);
            // Empty values are not stored, so a row only reaches its last non-empty cell and rows
            // may differ in length; SheetData::cell returns invalid for the rest.
            if (!value.isValid())
                continue;
            // Rows and cells are padded with empty entries up to the position, so gaps and rows
            // written out of order still land at their own index.
            while (sheet.rows.size() <= row)
                sheet.rows.append(QVariantList());
            QVariantList &cells = sheet.rows[row];
            while (cells.size() <= column)
                cells.append(QVariant());
            cells[column] = value;
        }
    }
    checkXml(xml);
    return sheet;
}

} // namespace vestra::sheet
