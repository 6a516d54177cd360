#pragma once
#include "platform/db/decimal.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <optional>

class QIODevice;

namespace vestra {

namespace db {
class Connection;
}

// --- Counted quantities ------------------------------------------------------

// The declared size of a quantity column: decimal(precision, scale).
struct QuantityColumn {
    int precision = 12;
    int scale = 2;
    // The largest value the column keeps, e.g. 9999999999.99 for (12,2).
    db::Decimal largest() const;
};

// The counted-quantity column of the stocktaking lines (pdzbcb.pdsl), as the
// database declares it.
QuantityColumn CountedQuantityColumn(db::Connection &connection);

// A counted quantity read from a file: a plain decimal number (full-width
// digits, sign and point, as a Chinese input method types them, count as
// ordinary ones), not negative, with no more places than the column keeps
// and within its size. Otherwise nothing, and reason says in Chinese what
// is wrong and what is allowed.
std::optional<db::Decimal> ParseCountedQuantity(const QString &text, const QuantityColumn &column, QString *reason);

// --- Counting-machine files --------------------------------------------------

// One line of a counting machine's text file: "leading field,barcode,quantity".
struct CountMachineLine {
    int lineNo = 0; // 1-based line of the file
    QString barcode;
    db::Decimal quantity;
};

// A line that was not taken, and why.
struct RefusedCountLine {
    int lineNo = 0;
    QString barcode; // empty when the line has none or could not be split
    QString value;   // the quantity as written, or the whole line when it could not be split (shortened when long)
    QString reason;  // Chinese
    bool wholeLine = false; // value is the whole line
};

// Reads a counting machine's file line by line, never more than a block and
// one line in memory, so that files of millions of lines read in constant
// space. The encoding is found from the bytes: UTF-8 with or without a
// byte-order mark, UTF-16 (LE/BE, with a byte-order mark, or without one when
// the text is plain digits and letters), otherwise GB18030 (GBK), which the
// Chinese counting machines write. A file whose first block holds binary
// data is no text (isText() false; nothing is read from it). Each line either
// gives a good line or is refused with its reason: fewer than two commas, an
// empty barcode, a quantity that is no number or does not fit the column,
// characters that are not text or not in the file's encoding, or a line
// longer than MaxLineBytes (skipped without keeping it).
class CountMachineReader {
public:
    static constexpr int MaxLineBytes = 1024;

    explicit CountMachineReader(QIODevice &device, const QuantityColumn &column = {});

    bool isText() const { return m_text; }

    enum class Result { Line, Refused, End };
    Result next();
    const CountMachineLine &line() const { return m_line; }
    const RefusedCountLine &refused() const { return m_refused; }
    // Bytes of the file consumed so far, and its size (for progress).
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 size() const;

private:
    enum class Encoding { Undecided, Utf8, Gb18030, Utf16 };
    bool fill();
    Result take(const QByteArray &bytes);
    Result refuse(const QString &barcode, const QString &value, const QString &reason);
    Result refuseLine(const QString &line, const QString &reason);

    QIODevice &m_device;
    QuantityColumn m_column;
    bool m_text = true;
    Encoding m_encoding = Encoding::Undecided;
    std::optional<QStringDecoder> m_utf16; // UTF-16 files are read as UTF-8 bytes after it
    QByteArray m_buffer;
    qsizetype m_start = 0;    // first byte of the next line in m_buffer
    bool m_skipping = false;  // inside a line that is too long
    bool m_atEnd = false;
    int m_lineNo = 0;
    qint64 m_bytesRead = 0;
    CountMachineLine m_line;
    RefusedCountLine m_refused;
};

// A whole counting machine's file in memory (small files and tests).
struct CountMachineFile {
    bool isText = true;
    QList<CountMachineLine> lines;      // the good lines, in file order
    QList<RefusedCountLine> refused;    // the refused ones, in file order
};
CountMachineFile ParseCountMachineFile(const QByteArray &bytes, const QuantityColumn &column = {});

} // namespace vestra
