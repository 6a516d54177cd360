/*
 * Reads counting-machine export files into counted lines of barcode and quantity, and checks each
 * quantity against the pdsl column of pdzbcb. The reader's constructor peeks at the first block to
 * find a byte-order mark, guess UTF-16 without one, or decide the file is not text. next then
 * pulls blocks through fill into a byte buffer, cuts lines at '\n' and hands each to take, which
 * decodes it, splits "seq,barcode,quantity" and parses the quantity. Each next yields one accepted
 * or refused line, read through line() or refused(), until End.
 */
#include "countmachinefile.h"
#include "platform/db/connection.h"
#include <QBuffer>
#include <QIODevice>
#include <algorithm>

namespace vestra {

using db::Decimal;

// --- Counted quantities ------------------------------------------------------

Decimal QuantityColumn::largest() const
{
    // 10^(precision-scale) - 10^-scale, in the decimal's ten-thousandths.
    std::int64_t raw = Decimal::Scale;
    // For precision 10 and scale 2, raw is Scale·10^8 and step is Scale/100, so the result is
    // 99999999.99.
    for (int i = 0; i < precision - scale; ++i)
        raw *= 10;
    std::int64_t step = Decimal::Scale;
    for (int i = 0; i < scale; ++i)
        step /= 10;
    // qMax keeps the step at one raw unit when dividing by ten has brought it down to zero.
    return Decimal::fromRaw(raw - qMax<std::int64_t>(step, 1));
}

QuantityColumn CountedQuantityColumn(db::Connection &connection)
{
    QuantityColumn column;
    for (const db::ColumnInfo &info : connection.columns(QStringLiteral("pdzbcb"))) {
        if (info.name.compare(QLatin1String("pdsl"), Qt::CaseInsensitive) == 0 && info.length > 0) {
            // Beyond what the decimal type holds, its own limits apply.
            column.scale = qBound(0, info.scale, Decimal::Places);
            // Only a pdsl column with a length changes the defaults. The cap limits the whole part
            // to at most 14 digits.
            column.precision = qMin(info.length, column.scale + 14);
        }
    }
    return column;
}

std::optional<Decimal> ParseCountedQuantity(const QString &text, const QuantityColumn &column, QString *reason)
{
    const auto refuse = [reason, &column](const QString &why) -> std::optional<Decimal> {
        if (reason)
            *reason = why + QStringLiteral("，应为0到%1之间、最多%2位小数的数")
                                .arg(column.largest().toString(), QString::number(column.scale));
        return std::nullopt;
    };
    // Full-width forms (ＡＢ１２．５, the ideographic space) as their plain ones.
    QString plain = text;
    for (QChar &c : plain) {
        // Full-width forms U+FF01..U+FF5E sit 0xFEE0 above their ASCII forms, so "１２．５" becomes
        // "12.5".
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
        else if (c.unicode() == 0x3000)
            c = QLatin1Char(' ');
    }
    plain = plain.trimmed();
    if (plain.isEmpty())
        return refuse(QStringLiteral("数量为空"));
    // [sign] digits [. digits], at least one digit.
    qsizetype at = 0;
    QChar sign;
    if (plain.at(0) == QLatin1Char('+') || plain.at(0) == QLatin1Char('-'))
        sign = plain.at(at++);
    const qsizetype wholeStart = at;
    // Only ASCII digits count; isDigit alone would also accept digits of other scripts.
    while (at < plain.size() && plain.at(at).isDigit() && plain.at(at).unicode() < 0x80)
        ++at;
    QString whole = plain.mid(wholeStart, at - wholeStart);
    QString places;
    if (at < plain.size() && plain.at(at) == QLatin1Char('.')) {
        const qsizetype placesStart = ++at;
        while (at < plain.size() && plain.at(at).isDigit() && plain.at(at).unicode() < 0x80)
            ++at;
        places = plain.mid(placesStart, at - placesStart);
    }
    // ".5" and "5." pass this check, while "." and "1.2.3" do not.
    if (at != plain.size() || (whole.isEmpty() && places.isEmpty()))
        return refuse(QStringLiteral("数量不是数字"));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Leading zeros and trailing decimal zeros are dropped before the length checks, so "007.50"
    // is read as whole "7" and places "5".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (places.endsWith(QLatin1Char('0')))
        places.chop(1);
    const bool zero = whole == QLatin1String("0") && places.isEmpty();
    // "-0" and "-0.00" come out as zero and are accepted.
    if (sign == QLatin1Char('-') && !zero)
        return refuse(QStringLiteral("数量不能为负数"));
    if (whole.size() > column.precision - column.scale)
        return refuse(QStringLiteral("数量超出范围"));
    if (places.size() > column.scale)
        return refuse(QStringLiteral("数量的小数位数太多"));
    // The appended '0' keeps the fraction non-empty, so "7" is parsed as "7.0" and "7.5" as
    // "7.50".
    const std::optional<Decimal> value = Decimal::parse(QString(whole + QLatin1Char('.') + places + QLatin1Char('0')));
    if (!value || *value > column.largest())
        return refuse(QStringLiteral("数量超出范围"));
    return value;
}

// --- Counting-machine files --------------------------------------------------

namespace {

constexpr qint64 BlockBytes = 64 * 1024;

bool isAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes); // the decoding happens on this conversion
    Q_UNUSED(decoded);
    return !utf8.hasError();
}

// Bytes that could not be decoded, shown as their ASCII characters and '?'.
QString undecoded(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes)
        text += uchar(c) >= 0x20 && uchar(c) < 0x7F ? QLatin1Char(c) : QLatin1Char('?');
    return text;
}

// What a refused line's value shows: at most a few dozen characters.
QString shortened(const QString &text)
{
    constexpr int Shown = 30;
    return text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
}

QString tooLongReason()
{
    return QStringLiteral("这一行太长（超过%1个字节），不是盘点机的数据").arg(CountMachineReader::MaxLineBytes);
}

} // namespace

CountMachineReader::CountMachineReader(QIODevice &device, const QuantityColumn &column)
    : m_device(device), m_column(column)
{
    // peek leaves the bytes in the device. Only a byte-order mark is consumed, through skip, which
    // also counts it in m_bytesRead.
    const QByteArray head = m_device.peek(BlockBytes);
    const auto skip = [this](int bytes) { m_bytesRead += m_device.read(bytes).size(); };
    if (head.startsWith("\xEF\xBB\xBF")) {
        skip(3);
        m_encoding = Encoding::Utf8;
        return;
    }
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        const bool little = head.startsWith("\xFF\xFE");
        skip(2);
        m_encoding = Encoding::Utf16;
        m_utf16.emplace(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return;
    }
    // Some machines pad their files with zeros or end-of-file marks; the
    // padding at the end makes no binary file.
    qsizetype used = head.size();
    // Trailing NUL and 0x1A padding is cut from the sample, so it counts neither as UTF-16 zeros
    // nor as control characters below.
    while (used > 0 && (head.at(used - 1) == '\0' || head.at(used - 1) == '\x1A'))
        --used;
    const QByteArrayView text(head.constData(), used);
    if (text.contains('\0')) {
        // Text of ASCII characters in UTF-16 without a byte-order mark has a
        // zero in every other byte; anything else with zeros is no text.
        qsizetype zeroEven = 0, zeroOdd = 0;
        const qsizetype pairs = text.size() / 2;
        for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
            zeroEven += text.at(i) == '\0';
            zeroOdd += text.at(i + 1) == '\0';
        }
        // most means at least 90% of the pairs, and few means at most 5%. ASCII in UTF-16LE, such
        // as "1," stored as 31 00 2C 00, has its zeros at odd offsets.
        const auto most = [pairs](qsizetype n) { return n * 10 >= pairs * 9; };
        const auto few = [pairs](qsizetype n) { return n * 20 <= pairs; };
        // At least two pairs are required, so a single stray zero cannot decide the encoding.
        if (pairs >= 2 && most(zeroOdd) && few(zeroEven)) {
            m_encoding = Encoding::Utf16;
            m_utf16.emplace(QStringDecoder::Utf16LE);
        } else if (pairs >= 2 && most(zeroEven) && few(zeroOdd)) {
            m_encoding = Encoding::Utf16;
            m_utf16.emplace(QStringDecoder::Utf16BE);
        } else {
            m_text = false;
        }
        return;
    }
    // Control characters other than line ends and tabs are rare in text;
    // a block full of them is some other kind of file.
    qsizetype controls = 0;
    for (const char c : text) {
        const uchar u = uchar(c);
        controls += (u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != 0x1A) || u == 0x7F;
    }
    // More than one control byte in twenty marks the file as not text, and next then returns End
    // at once.
    if (controls * 20 > text.size())
        m_text = false;
}

qint64 CountMachineReader::size() const
{
    return m_device.size();
}

bool CountMachineReader::fill()
{
    // Consumed bytes are dropped only here, before new bytes are appended, so m_start stays an
    // offset into m_buffer between calls.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    const QByteArray block = m_device.read(BlockBytes);
    m_bytesRead += block.size();
    if (block.isEmpty()) {
        m_atEnd = true;
        return false;
    }
    // UTF-16 blocks become UTF-8 bytes, so splitting at '\n' works as for UTF-8 files. The decoder
    // keeps its state across blocks, so a character cut at a block edge still decodes.
    if (m_utf16)
        m_buffer += QString(m_utf16->decode(block)).toUtf8();
    else
        m_buffer += block;
    return true;
}

CountMachineReader::Result CountMachineReader::refuse(const QString &barcode, const QString &value, const QString &reason)
{
    m_refused = {m_lineNo, barcode, shortened(value), reason, false};
    return Result::Refused;
}

CountMachineReader::Result CountMachineReader::refuseLine(const QString &line, const QString &reason)
{
    m_refused = {m_lineNo, {}, shortened(line), reason, true};
    return Result::Refused;
}

CountMachineReader::Result CountMachineReader::next()
{
    if (!m_text)
        return Result::End;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_start);
        // A line is ready at a '\n', at end of input with bytes left over, or at end of input
        // while a too-long line is being skipped, so that last line is still reported.
        if (end >= 0 || (m_atEnd && m_start < m_buffer.size()) || (m_atEnd && m_skipping)) {
            const qsizetype stop = end >= 0 ? end : m_buffer.size();
            const QByteArray bytes = m_buffer.mid(m_start, stop - m_start);
            m_start = end >= 0 ? end + 1 : m_buffer.size();
            ++m_lineNo;
            // A too-long line is reported once, at its end, with the start saved when skipping
            // began; its bytes are not parsed.
            if (m_skipping) {
                m_skipping = false;
                return refuseLine(m_refused.value, tooLongReason());
            }
            const Result result = take(bytes);
            if (result != Result::End)
                return result;
            // Blank lines still advance the line number, so reported numbers match the file's
            // lines.
            continue; // a blank line
        }
        if (m_atEnd)
            return Result::End;
        // With no newline in more than MaxLineBytes of buffered bytes, the buffer is emptied so an
        // endless line cannot grow memory. Only its first 40 bytes are kept for the message.
        if (m_buffer.size() - m_start > MaxLineBytes) {
            // The start of the line is kept to show it; the rest is dropped
            // as it comes, up to the line's end.
            if (!m_skipping)
                m_refused.value = shortened(undecoded(m_buffer.mid(m_start, 40)));
            m_skipping = true;
            m_buffer.clear();
            m_start = 0;
        }
        fill();
    }
}

CountMachineReader::Result CountMachineReader::take(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // Blank, or padding: nothing to read.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\0' || c == '\x1A' || c == ' ' || c == '\t'; }))
        return Result::End;
    // A long line that arrived whole in the buffer is refused here rather than through skipping.
    if (bytes.size() > MaxLineBytes)
        return refuseLine(undecoded(bytes.left(40)), tooLongReason());

    QString text;
    if (isAscii(bytes)) {
        text = QString::fromLatin1(bytes);
    } else {
        // The first non-ASCII line fixes the encoding for the rest of the file. Files with a
        // byte-order mark, or detected as UTF-16, are already decided and decode as UTF-8, since
        // fill has turned UTF-16 into UTF-8.
        if (m_encoding == Encoding::Undecided)
            m_encoding = isUtf8(bytes) ? Encoding::Utf8 : Encoding::Gb18030;
        if (m_encoding == Encoding::Gb18030) {
            QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
            if (!gb.isValid())
                gb = QStringDecoder("GBK", QStringDecoder::Flag::Stateless);
            text = gb.decode(bytes);
            if (gb.hasError())
                return refuseLine(undecoded(bytes), QStringLiteral("含有不能识别的字符（文件的编码不是UTF-8、UTF-16或GBK）"));
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = utf8.decode(bytes);
            if (utf8.hasError())
                return refuseLine(undecoded(bytes), QStringLiteral("含有不能识别的字符（文件的编码不是UTF-8、UTF-16或GBK）"));
        }
    }
    for (const QChar c : std::as_const(text)) {
        // Tabs are allowed. Other control characters, or replacement characters from decoding,
        // refuse the line, and the control characters are shown as '?'.
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F || c == QChar::ReplacementCharacter) {
            QString shown = text;
            for (QChar &s : shown)
                if (s.unicode() < 0x20 || s.unicode() == 0x7F)
                    s = QLatin1Char('?');
            return refuseLine(shown, QStringLiteral("含有不是文字的字符"));
        }
    }

    // The first field is not used, and the quantity is all the text after the second comma. So
    // "3,6901234567890,12" gives barcode 6901234567890 and quantity 12, while a fourth field makes
    // the quantity fail to parse.
    const qsizetype first = text.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return refuseLine(text, QStringLiteral("格式不对，每行应为“序号,条码,数量”"));
    const QString barcode = text.mid(first + 1, second - first - 1).trimmed();
    const QString written = text.mid(second + 1).trimmed();
    // A missing barcode refuses the value, keeping the written quantity to show, rather than the
    // whole line.
    if (barcode.isEmpty())
        return refuse({}, written, QStringLiteral("条码为空"));
    QString reason;
    const std::optional<Decimal> quantity = ParseCountedQuantity(written, m_column, &reason);
    if (!quantity)
        return refuse(barcode, written, reason);
    m_line = {m_lineNo, barcode, *quantity};
    return Result::Line;
}

CountMachineFile ParseCountMachineFile(const QByteArray &bytes, const QuantityColumn &column)
{
    // The bytes are copied because QBuffer reads from a non-const array.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CountMachineReader reader(buffer, column);
    CountMachineFile file;
    // A file judged not to be text yields no lines and no refusals.
    file.isText = reader.isText();
    for (;;) {
        const CountMachineReader::Result result = reader.next();
        if (result == CountMachineReader::Result::End)
            break;
        if (result == CountMachineReader::Result::Line)
            file.lines.append(reader.line());
        else
            file.refused.append(reader.refused());
    }
    return file;
}

} // namespace vestra
