#pragma once
#include <QString>
#include <functional>
#include <qnamespace.h>
#include <stdexcept>

class QTreeWidget;
class QTreeWidgetItem;

namespace vestra {

namespace db {
class Connection;
}

// Product categories (cplb) form a tree of at most four levels that lives
// entirely in the codes: three digits per level, a child's code being its
// parent's code plus three digits (001, 001001, 001001001, …). New codes are
// generated, never typed. This file holds the code scheme, the reads and
// writes of the category windows and the filling of their trees.

inline constexpr int CategorySegmentLength = 3;
inline constexpr int CategoryMaxLevel = 4;

// How a category entry is prepared: a sibling of the current node, a child of
// it, or the current node itself.
enum class CategoryMode { Add, AddSub, Chg };

// One category as the entry dialog and the inline panel fill it.
struct CategoryEntry {
    CategoryMode mode = CategoryMode::Add;
    int level = 0;
    QString code;
    QString name;
    bool inUse = true;
};

// A command the category windows refuse, with the message the user sees.
class CategoryRefused : public std::runtime_error {
public:
    explicit CategoryRefused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// --- The code scheme --------------------------------------------------------

// The level of a code: its length divided by three.
int CategoryLevel(const QString &code);
// The code less its last segment ("" for a top-level code).
QString ParentCategoryCode(const QString &code);
// The text a tree shows for a category: name, "(#", code, ")".
QString CategoryNodeText(const QString &name, const QString &code);

// The highest existing code at a level under a parent prefix; empty when
// there is none.
QString HighestCategoryCode(int level, const QString &prefix);
// The code after the highest existing one under the prefix: the highest's
// last segment plus one, three digits, after the prefix; prefix + "001" when
// there is none. Throws CategoryRefused when the last segment is 999 (there
// is no room for another three-digit number) or is no number.
QString NextCategoryCode(const QString &prefix, const QString &highest);

// --- Reads and writes on the shared connection ------------------------------

// The entry of a mode for the current node ("" when the tree is empty, which
// only mode Add accepts): Add and AddSub generate the new code from the
// table, Chg reads the stored name and flag. Throws CategoryRefused when no
// code can be generated, when a child would make a fifth level, or when the
// category to change no longer exists.
CategoryEntry PrepareCategoryEntry(CategoryMode mode, const QString &currentCode);

// Refuses (CategoryRefused) a name that is empty once trimmed.
void CheckCategoryName(const QString &name);

// Writes a confirmed entry in a transaction of its own: an insert for Add and
// AddSub, an update of name and flag for Chg (the code never changes).
// Throws CategoryRefused, with nothing written, when the code was taken by
// another workstation in the meantime or the category to change is gone, and
// when the name is empty. The name is stored trimmed.
void SaveCategoryEntry(const CategoryEntry &entry);

// Why the category cannot be deleted, or "" when it can: a product uses the
// code, or the category has children (possibly added by another
// workstation). nodeText names the category in the message.
QString CategoryDeleteRefusal(const QString &code, const QString &nodeText);
// Deletes the category in a transaction of its own, asking
// CategoryDeleteRefusal again inside it (CategoryRefused, nothing deleted).
void DeleteCategory(const QString &code, const QString &nodeText);
// Inside a unit of work: waits for any other unit that deletes the category
// or saves a product or child category under it, so a check made afterwards
// in the unit holds until it ends.
void LockCategory(db::Connection &connection, const QString &code);

// Runs a command of the category windows: a CategoryRefused is shown in the
// "提示" box, any other error in the default error box. False when it failed.
bool RunCategoryCommand(const std::function<void()> &command);

// --- Trees -------------------------------------------------------------------

// The statement every category tree is loaded from, in code order.
QString CategoryTreeSql();

// Item data of a tree node: its code and its name.
inline constexpr int CategoryCodeRole = Qt::UserRole;
inline constexpr int CategoryNameRole = Qt::UserRole + 1;

// Rebuilds the tree from the statement's rows (fields dh1..dh4 and mc): each
// row one node, a child of the node of its parent code, or top-level when it
// has no parent in the result.
void FillCategoryTree(QTreeWidget &tree, const QString &statement);
QString CategoryCodeOf(const QTreeWidgetItem *item);
QString CategoryNameOf(const QTreeWidgetItem *item);
// The node of a code, or null.
QTreeWidgetItem *FindCategoryNode(const QTreeWidget &tree, const QString &code);

} // namespace vestra
