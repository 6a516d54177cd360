#pragma once
#include "common/pricerights.h"
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

namespace vestra::db {
class Connection;
}
namespace vestra::widgets {
class DBGrid;
class DBGridColumn;
class GridLayout;
}

namespace vestra {

// Puts a totals caption ("合计:") at the left of the grid's totals line;
// false when the grid shows none.
bool PlaceCaptionInFooter(QWidget *caption, const widgets::DBGrid *grid);

// The ancestor of the program's windows. It gives every window the standard
// font, makes the design size the minimum size, frees the window when it
// closes (after asking), remembers the layout of its grid per user in
// UserFormGridSet, remembers where the window was, and places the totals
// caption `cxTxtHJ` under the grid.
//
// Life of a window:
//   constructor  - the descendant builds its controls and sets its design size
//                  (resize); the base names the window (objectName) after its
//                  form number, with "_1", "_2" for further live instances.
//   ensureCreated - runs FormCreate once. Factories of the form-class registry
//                  and CreateForm<T>() call it; a window shown without it runs
//                  it on its first show.
//   closing      - close() or closeWindow() ask FormCloseQuery, then run
//                  FormClose, and the window (and its host) are freed.
class TfrmBase : public QWidget {
    Q_OBJECT
public:
    // formName: the window's component name, normally its form number.
    explicit TfrmBase(const QString &formName = QStringLiteral("frmBase"), QWidget *parent = nullptr);
    ~TfrmBase() override;

    // The form number the window was made for (its name without "_1", …).
    QString formNo() const { return m_formNo; }
    // The price right (pother1) of the signed-in user on this window; a
    // window without a rights row of its own (a picker, a dialog) goes by
    // the window it was opened from. Read once per window.
    bool holdsPriceRight() const;
    // The form number of the window this one was opened from: the active
    // window when it was made, unless set.
    QString openerFormNo() const { return m_opener; }
    void setOpenerFormNo(const QString &formNo) { m_opener = formNo; }

    // Runs FormCreate the first time it is called.
    void ensureCreated();
    bool isCreated() const { return m_created; }

    // Asks the window to close (FormCloseQuery) and frees it when it agrees.
    // Returns true when the window closed.
    bool closeWindow();
    // True once the window has agreed to close.
    bool isClosing() const { return m_closeAccepted; }

    // Ends a modal run with this result (QDialog::Accepted, …); closes the window.
    void setModalResult(int result);

    // Takes "top;left;height;width" and, with exactly four numbers, moves and
    // sizes the window; anything else is ignored. Windows that must not be
    // placed from the stored bounds override it with an empty body.
    virtual void ApplyBounds(const QString &bounds);
    // The label's caption, or the display label of the field bound to the
    // label's buddy when the buddy is a data-aware editor.
    virtual QString LabelCaption(QLabel *label) const;

    // The window's rectangle (its host's, when hosted).
    QRect windowRect() const;
    void setWindowRect(const QRect &rect);

    // The "top;left;height;width" text of the window's current rectangle.
    QString boundsText() const;

    // The connection the layout is stored on: DMPublic's ADCNN unless a test
    // set another one (null: none).
    static db::Connection *layoutConnection();
    static void setLayoutConnection(db::Connection *connection);

    // The standard window font (a CJK face, 9 pt) that the application uses
    // as its default.
    static QFont standardFont();

protected:
    // Start-up: minimum size = current size, restores the grid layout of
    // `DetailGridDBTableView1` and widens the window for its columns
    // (widenForColumns), restores the stored bounds (ApplyBounds), runs
    // the resize rule. Descendants that override it call it at the end of
    // their own start-up; the desktop window replaces it.
    virtual void FormCreate();
    // Asked before every close; set canClose to false to stay open. The base
    // always agrees.
    virtual void FormCloseQuery(bool &canClose);
    // Close: stores the layout of the first grid created, then the bounds.
    // Descendants that override it call the base first; freeing the window
    // does not depend on it.
    virtual void FormClose();
    // Resize rule for `cxTxtHJ`; descendants with their own resize handling
    // call it first.
    virtual void FormResize();

    // A window with a line grid (`DetailGridDBTableView1`) opens wide enough
    // for the grid's visible columns, as far as the main frame (or the
    // screen) has room; its design size stays its minimum. Run by FormCreate
    // after the column widths are restored, before the stored bounds.
    void widenForColumns(const widgets::GridLayout &columns);

    // The grid layout found under the object name, or null.
    widgets::GridLayout *gridLayoutNamed(const QString &name) const;
    // The first grid created among the window's children, or null.
    widgets::GridLayout *firstCreatedGrid() const;

    // Restores / stores the column layout of a grid for the current user and
    // this window. Storing is one transaction; on failure it rolls back and
    // returns false (the error is not shown).
    void restoreGridLayout(widgets::GridLayout *grid);
    bool storeGridLayout(widgets::GridLayout *grid);

    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_created = false;
    bool m_closeAccepted = false;
    QString m_formNo;
    QString m_opener;
    mutable int m_priceRight = -1; // not read yet
};

// Installs the guard through which every grid hides the money the price
// right guards (common/pricerights.h) from a user without it on the grid's
// window. Every window's constructor makes sure it is in place.
void InstallPriceGuard();
// What the price right's classification knows of a grid column: its field
// name, caption, the statement of its rows and whether it holds decimals.
MoneyColumn MoneyColumnOf(const widgets::DBGridColumn &column);

// Creates a window of class T and runs its start-up.
template <typename T, typename... Args>
T *CreateForm(Args &&...args)
{
    T *form = new T(std::forward<Args>(args)...);
    form->ensureCreated();
    return form;
}

} // namespace vestra
