#pragma once
#include <QDate>
#include <QPointer>
#include <QString>

class QAbstractItemModel;

namespace vestra {

namespace db {
class DataSet;
}

// The values the whole program shares while it runs: the open account set,
// the signed-in user and the result of the last pick window.
inline QString CurrentConnectionString, CurrentAccountSet, CurrentDatabase;
inline bool ConnectedOK = false;
inline QString CurrentUserNo, CurrentUserName, CurrentRightsHolder;
inline QString ComputerName;
// The operator the next login starts with: the administrator right after a
// new account set was created in this run; empty otherwise.
inline QString SuggestedOperator;
inline QDate SystemStartDate;
// The result dataset of the last search or pick dialog that closed; it
// belongs to the dialog, so it turns null once the dialog is freed.
inline QPointer<db::DataSet> PickResult;
inline bool PickConfirmed = false;
// The grid of the last quantity matrix that closed (row 0 sizes, column 0
// colours, quantities as text); it belongs to the matrix window.
inline QPointer<QAbstractItemModel> QuantityMatrix;
// The filter of the document to print (" where xsdh='…'" for a sales
// document), set by the document window just before it opens the print
// window, which appends it to the header statement of the document's kind.
inline QString PrintWhere;

} // namespace vestra
