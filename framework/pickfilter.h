#pragma once
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractItemView;
class QLineEdit;
class QTimer;

namespace vestra::db {
class DataSet;
class Field;
}

namespace vestra {

// The escape character of the LIKE patterns built from typed text; write
// the condition as " like :pattern escape '!'".
inline constexpr QChar LikeEscapeChar = u'!';
// Typed text as a LIKE pattern that matches the text itself: %, _ and the
// escape character are escaped. Prefix patterns end in %, the others are
// wrapped in %.
QString LikePattern(const QString &text, bool prefix);

// Search as you type for the pickers. What is typed into the search box
// narrows the list to the rows in which one of the search fields holds the
// text anywhere (ignoring case, Chinese included). The rows are the ones
// the picker has read: the filter works on them in memory, together with
// any filter the picker sets itself (a category node, say). After each
// change the first row is current, or the first whose code equals the text.
//
// A key query finds what the list does not hold (the barcodes of a
// product): a statement with the parameter :pattern (the text at the
// start, escaped; never written into the statement) returns keys, and the
// rows whose key field is among them match too. The rows read are narrowed
// as each character comes; the database is asked once typing pauses, and
// only for a text that can be a barcode's start.
//
// Keys in the box: Enter applies what is typed at once and, when a row
// matches, runs the accept handler (the picker takes the current row and
// closes); Down moves into the list. Escape is left to the window.
//
//   auto *filter = new PickFilter(edtSearch, CpdaData, DBGrid1, this);
//   filter->setFields({"item", "pm"});
//   filter->setCodeFields({"item"});
//   filter->onAccept = [this] { BtnOKClick(); };
class PickFilter : public QObject {
    Q_OBJECT
public:
    PickFilter(QLineEdit *box, db::DataSet *rows, QAbstractItemView *list, QObject *parent = nullptr);
    ~PickFilter() override;

    // The fields the text is looked for in; every text field when none is set.
    void setFields(const QStringList &names);
    // A row whose field of these equals the text (ignoring case) becomes
    // current after a change (the first such row, fields in this order).
    void setCodeFields(const QStringList &names);
    // Rows whose keyField is among the keys the statement returns match too,
    // for a text of ASCII characters at least minimumLength long (barcodes;
    // their first characters are shared by too many).
    void setKeyQuery(const QString &keyField, const QString &sql, int minimumLength = 4);
    // How long typing pauses before a key query runs.
    void setQueryDelay(int milliseconds);

    // Runs when Enter is pressed in the box and a row matches.
    std::function<void()> onAccept;

    // Filters the rows by what the box holds now, the key query included
    // (typing does it by itself, the key query after the pause).
    void apply();
    // Stops filtering: the rows show what their own filter lets through
    // again and later typing changes nothing (the picker is closing).
    void release();
    // The text the rows are filtered by ("" when none).
    QString text() const { return m_text; }
    // Whether the key query waits for the pause.
    bool isPending() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();
    void filterBy(const QString &text, bool withKeys);
    void resolveFields();
    bool matches();
    bool asksFor(const QString &text) const;
    void queryKeys();
    void chooseCurrent();

    QLineEdit *m_box = nullptr;
    QPointer<db::DataSet> m_rows;
    QAbstractItemView *m_list = nullptr;
    QTimer *m_timer = nullptr;
    QStringList m_fields;
    std::vector<const db::Field *> m_searched; // resolved m_fields
    const db::Field *m_key = nullptr;          // resolved m_keyField
    bool m_resolved = false;
    QStringList m_codeFields;
    QString m_keyField;
    QString m_keySql;
    int m_keyMinimum = 4;
    QString m_text;
    QSet<QString> m_keys;
    QString m_keysText; // the text the keys were read for
    bool m_released = false;
};

} // namespace vestra
