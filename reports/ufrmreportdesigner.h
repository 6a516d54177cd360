#pragma once
#include "framework/ufrmbase.h"
#include "platform/report/reporttemplate.h"
#include <QList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vestra {

class DesignCanvas;

// A cell of the template: its band and its place in the band.
struct CellRef {
    int band = -1;
    int cell = -1;
    bool isValid() const { return band >= 0 && cell >= 0; }
    bool operator==(const CellRef &) const = default;
};

// 报表设计: edits the one template the print window loaded. The bands are
// shown one under the other at their page positions; a cell is selected with
// the mouse, moved by dragging it or with the arrow keys, and resized by
// dragging its lower right corner or with Shift and the arrow keys. Its
// text (fixed text and [DataSet.field] references), format, font and
// alignment are edited at the right; cells are added and deleted, the last
// changes undone, and the template saved to its file.
class TfrmReportDesigner : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmReportDesigner(QWidget *parent = nullptr);

    // Loads the file; throws report::TemplateError.
    void loadTemplate(const QString &path);
    const report::ReportTemplate &reportTemplate() const { return m_template; }
    bool isModified() const { return m_modified; }
    bool wasSaved() const { return m_saved; }

    CellRef selection() const { return m_selection; }
    void select(CellRef cell);
    // The drawing of the bands, and where a point of a band (millimetres
    // from its top left corner) is on it.
    QWidget *canvas() const;
    QPoint canvasPoint(int band, QPointF mm) const;

    // Steps of the arrow keys and the grid cells snap to, in millimetres.
    static constexpr double Step = 0.5;

    // Editing operations (the buttons, the keys and the mouse use them).
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);
    void setSelectionRect(const QRectF &rect);
    void addCell();
    void deleteCell();
    void undo();
    // Writes the file; false (after saying why) when it cannot.
    bool save();
    // Remembers the template as it is, for undo, before a change.
    void rememberForUndo();

protected:
    void FormCloseQuery(bool &canClose) override;

private:
    friend class DesignCanvas;
    report::Cell *selectedCell();
    void changed();
    void showProperties();
    void applyProperties();

    QString m_path;
    report::ReportTemplate m_template;
    QList<report::ReportTemplate> m_undo;
    CellRef m_selection;
    bool m_modified = false;
    bool m_saved = false;
    bool m_showing = false;

    QScrollArea *m_scroll;
    DesignCanvas *m_canvas;
    QLabel *lbKind;
    QLineEdit *edtText, *edtFormat;
    QDoubleSpinBox *spnX, *spnY, *spnW, *spnH, *spnSize;
    QFontComboBox *cmbFont;
    QCheckBox *chkBold;
    QComboBox *cmbAlign;
    QPushButton *btnAdd, *btnDelete, *btnUndo, *btnSave, *btnClose;
};

// Opens the designer modally on the template file; true when it was saved.
bool EditReportTemplate(const QString &path);

} // namespace vestra
