/*
 * Derives the four-level category tree entirely from the codes in cplb and handles the category
 * windows' reads and writes. New codes come from the highest stored code under a parent plus one
 * (HighestCategoryCode, then NextCategoryCode). PrepareCategoryEntry produces the entry a dialog
 * fills, and SaveCategoryEntry writes it. Saving a child and deleting a category both take the
 * parent's key lock through LockCategory before re-checking, so the two operations run one after
 * the other. Rule breaches surface as CategoryRefused, which RunCategoryCommand shows to the user.
 * FillCategoryTree rebuilds a tree from CategoryTreeSql rows, and the node lookups match codes
 * case-insensitively.
 */
#include "categorycodes.h"
#include "platform/db/keylock.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "pickfilter.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace vestra {

namespace {

// An empty segment is not a number, and only ASCII 0-9 count as digits.
bool isDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString goneMessage(const QString &code)
{
    return QStringLiteral("类别%1已不存在，可能已被其他用户删除。").arg(code);
}

bool categoryExists(const QString &code)
{
    return ExistsSql(QStringLiteral("select dh from cplb where dh=:code"), {{QStringLiteral("code"), code}});
}

} // namespace

int CategoryLevel(const QString &code)
{
    // Integer division, so "001002" is level 2, and a length that is not a multiple of three
    // rounds down.
    return int(code.size()) / CategorySegmentLength;
}

QString ParentCategoryCode(const QString &code)
{
    // "001002" gives "001", and "001" gives "". qMax keeps a code shorter than one segment from
    // producing a negative count.
    return code.left(qMax(0, int(code.size()) - CategorySegmentLength));
}

QString CategoryNodeText(const QString &name, const QString &code)
{
    return name + QStringLiteral("(#") + code + QLatin1Char(')');
}

QString HighestCategoryCode(int level, const QString &prefix)
{
    QString select = QStringLiteral("select max(dh) as maxdh from cplb where cs = :level");
    // The prefix pattern is added only below level 1, because top-level codes have no parent to
    // match.
    if (level > 1)
        select += QStringLiteral(" and dh like :pattern escape '!'");
    const auto highest = OpenSql(select, {{QStringLiteral("level"), level},
                                          {QStringLiteral("pattern"), LikePattern(prefix, true)}});
    return highest->isEmpty() ? QString() : highest->field(0)->asString();
}

QString NextCategoryCode(const QString &prefix, const QString &highest)
{
    const QString last = highest.trimmed();
    // With no sibling yet, the first code under the prefix is 001.
    if (last.isEmpty())
        return prefix + QStringLiteral("001");
    const QString segment = last.right(CategorySegmentLength);
    if (!isDigits(segment))
        throw CategoryRefused(QStringLiteral("类别代号%1不是数字，不能生成新的类别代号！").arg(last));
    const int number = segment.toInt();
    // Three digits per level: after 999 the next code would take four and
    // read as a code of the level below.
    if (number >= 999) {
        throw CategoryRefused(prefix.isEmpty()
                                  ? QStringLiteral("一级类别的代号已用到999，不能再增加一级类别！")
                                  : QStringLiteral("类别%1下的代号已用到999，不能再增加类别！").arg(prefix));
    }
    // Pads to three digits, so prefix "001" with highest "001007" gives segment 7, then 8, then
    // "001008".
    return prefix + QStringLiteral("%1").arg(number + 1, CategorySegmentLength, 10, QLatin1Char('0'));
}

CategoryEntry PrepareCategoryEntry(CategoryMode mode, const QString &currentCode)
{
    CategoryEntry entry;
    entry.mode = mode;
    // Only Add can start from an empty tree; AddSub and Chg need a node to work from.
    if (currentCode.isEmpty() && mode != CategoryMode::Add)
        throw CategoryRefused(QStringLiteral("请先选择一个类别！"));

    if (mode == CategoryMode::Chg) {
        const auto row = OpenSql(QStringLiteral("select mc,isnull(Flag,0) as flag  from cplb where dh=:code"),
                                 {{QStringLiteral("code"), currentCode}});
        if (row->isEmpty())
            throw CategoryRefused(goneMessage(currentCode));
        entry.code = currentCode;
        entry.level = CategoryLevel(currentCode);
        entry.name = row->fieldByName(QStringLiteral("mc"))->asString();
        entry.inUse = row->fieldByName(QStringLiteral("flag"))->asInteger() == 1;
        return entry;
    }

    // Without a node the first top-level category is made: "000" stands for
    // the current code.
    const QString current = currentCode.isEmpty() ? QStringLiteral("000") : currentCode;
    QString prefix;
    // Add makes a sibling: for current "001002" it works at level 2 under "001". AddSub makes a
    // child: level 3 under "001002".
    if (mode == CategoryMode::Add) {
        entry.level = CategoryLevel(current);
        prefix = ParentCategoryCode(current);
    } else {
        // A level-4 code would otherwise receive a fifth segment.
        if (CategoryLevel(current) >= CategoryMaxLevel)
            throw CategoryRefused(QStringLiteral("类别最多只有四级，不能再增加子项！"));
        entry.level = CategoryLevel(current) + 1;
        prefix = current;
    }
    entry.code = NextCategoryCode(prefix, HighestCategoryCode(entry.level, prefix));
    // New entries start with the flag set.
    entry.inUse = true;
    return entry;
}

void CheckCategoryName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw CategoryRefused(QStringLiteral("类别名称不能为空！"));
}

void SaveCategoryEntry(const CategoryEntry &entry)
{
    CheckCategoryName(entry.name);
    const QVariantMap values{{QStringLiteral("code"), entry.code},
                             {QStringLiteral("name"), entry.name.trimmed()},
                             {QStringLiteral("level"), entry.level},
                             {QStringLiteral("flag"), entry.inUse ? 1 : 0}};
    db::Connection &connection = SharedConnection();

    if (entry.mode == CategoryMode::Chg) {
        int touched = 0;
        {
            db::Transaction transaction(connection);
            touched = connection.execAffected(QStringLiteral("update cplb set mc=:name,Flag=:flag where dh=:code"), values);
            transaction.commit();
        }
        // Zero rows updated means the code was deleted since the entry was read. The throw comes
        // after commit because nothing was changed.
        if (touched == 0)
            throw CategoryRefused(goneMessage(entry.code));
        return;
    }

    // Codes are not reserved while an entry is open: another workstation may
    // have added the same code under the same parent meanwhile.
    try {
        db::Transaction transaction(connection);
        if (entry.level > 1) {
            // The parent may have been deleted on another workstation since
            // the entry was prepared; its deletion and this insert take turns.
            const QString parent = ParentCategoryCode(entry.code);
            LockCategory(connection, parent);
            // The existence check comes after the lock, so a DeleteCategory holding the same lock
            // either finishes first, and then the parent is gone, or waits until this insert
            // commits.
            if (!categoryExists(parent))
                throw CategoryRefused(goneMessage(parent));
        }
        connection.exec(QStringLiteral("insert into cplb(dh,mc,cs,Flag) values(:code,:name,:level,:flag)"), values);
        transaction.commit();
    } catch (const db::DatabaseError &) {
        // Runs after the transaction's scope has ended. A failed insert whose code now exists is
        // taken to be a duplicate added by another workstation; any other database error is
        // rethrown as it is.
        if (categoryExists(entry.code))
            throw CategoryRefused(QStringLiteral("类别代号%1已被其他用户使用，请重试。").arg(entry.code));
        throw;
    }
}

QString CategoryDeleteRefusal(const QString &code, const QString &nodeText)
{
    // The same parameters serve both queries: the exact code for product use, and the prefix
    // pattern for descendants.
    const QVariantMap params{{QStringLiteral("code"), code}, {QStringLiteral("pattern"), LikePattern(code, true)}};
    if (ExistsSql(QStringLiteral("select item from cpda where cplb=:code"), params))
        return QStringLiteral("类别%1已被使用，不能删除！").arg(nodeText);
    // Any longer code under this prefix is a child. The code itself is excluded because the
    // pattern also matches it.
    if (ExistsSql(QStringLiteral("select dh from cplb where dh like :pattern escape '!' and dh<>:code"), params))
        return QStringLiteral("类别%1下还有子类别，不能删除！").arg(nodeText);
    return {};
}

void LockCategory(db::Connection &connection, const QString &code)
{
    db::lockKey(connection, QStringLiteral("category"), code);
}

void DeleteCategory(const QString &code, const QString &nodeText)
{
    db::Connection &connection = SharedConnection();
    // The lock, the re-check and the delete all run in one transaction, so the refusal check holds
    // until the commit.
    db::Transaction transaction(connection);
    // Asked before the question; a product or child category saved by
    // another workstation since then keeps the category.
    LockCategory(connection, code);
    if (const QString refusal = CategoryDeleteRefusal(code, nodeText); !refusal.isEmpty())
        throw CategoryRefused(refusal);
    connection.exec(QStringLiteral("delete from cplb where dh=:code"), {{QStringLiteral("code"), code}});
    transaction.commit();
}

bool RunCategoryCommand(const std::function<void()> &command)
{
    return forms::runGuarded([&] {
        try {
            command();
        } catch (const CategoryRefused &refusal) {
            // After the message is shown, the refusal becomes db::Abort, so the guarded run counts
            // as failed without the generic error box.
            forms::ShowInfo(refusal.message());
            throw db::Abort();
        }
    });
}

QString CategoryTreeSql()
{
    // Splits each code into its four three-character segments, so "001002" yields dh1 "001", dh2
    // "002" and empty deeper segments. The ordering then puts every parent before its children.
    return QStringLiteral("select distinct left(dh,3) as dh1,substring(dh,4,3) as dh2,substring(dh,7,3) as dh3,"
                          "substring(dh,10,3) as dh4,mc from cplb order by dh1,dh2,dh3,dh4");
}

void FillCategoryTree(QTreeWidget &tree, const QString &statement)
{
    tree.clear();
    const auto rows = OpenSql(statement);
    const db::Field *segments[] = {rows->fieldByName(QStringLiteral("dh1")), rows->fieldByName(QStringLiteral("dh2")),
                                   rows->fieldByName(QStringLiteral("dh3")), rows->fieldByName(QStringLiteral("dh4"))};
    const db::Field *name = rows->fieldByName(QStringLiteral("mc"));
    // Rows come in code order, so a parent is there before its children.
    QHash<QString, QTreeWidgetItem *> nodes;
    for (rows->first(); !rows->eof(); rows->next()) {
        QString code;
        // Joining the trimmed segments rebuilds the full code without padding.
        for (const db::Field *segment : segments)
            code += segment->asString().trimmed();
        // Keys are case-folded here and in the insert below. A row whose parent is not in the
        // result has no entry and becomes a top-level node.
        QTreeWidgetItem *parent = nodes.value(ParentCategoryCode(code).toCaseFolded());
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, CategoryNodeText(name->asString(), code));
        item->setData(0, CategoryCodeRole, code);
        item->setData(0, CategoryNameRole, name->asString());
        nodes.insert(code.toCaseFolded(), item);
    }
}

QString CategoryCodeOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, CategoryCodeRole).toString() : QString();
}

QString CategoryNameOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, CategoryNameRole).toString() : QString();
}

QTreeWidgetItem *FindCategoryNode(const QTreeWidget &tree, const QString &code)
{
    // The iterator needs a non-const tree; the walk only reads. It goes in tree order, and the
    // first case-insensitive match wins.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it)
        if (CategoryCodeOf(*it).compare(code, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

} // namespace vestra
