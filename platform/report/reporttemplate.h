#pragma once
#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <stdexcept>

namespace vestra::report {

// A printing template: the page, and bands of cells placed in millimetres.
//
// Stored as UTF-8 JSON (files "*.vrpt"):
//
//   { "format": "vestra-report", "version": 1,
//     "page": { "size": "A4", "orientation": "portrait",
//               "margins": [left, top, right, bottom] },            // mm
//     "bands": [ { "kind": "pageHeader" | "masterData" | "pageFooter" | "summary",
//                  "height": mm, "dataSet": "ADODetail",             // masterData only
//                  "cells": [ cell, … ] }, … ] }
//
//   cell: { "kind": "text" | "line" | "frame" | "picture",
//           "x", "y", "w", "h": mm from the band's top left corner,
//           "text": "单号: [ADOMast.销售单号]",   fixed text with [expressions]
//           "format": "0.00" | "#,##0.00" | "yyyy-MM-dd", for the values of the expressions,
//           "font": { "family", "size" (points), "bold", "italic" },
//           "align": "left" | "center" | "right", "valign": "top" | "middle" | "bottom",
//           "wrap": true, "frame": any of "l", "t", "r", "b" ("ltrb" all four sides),
//           "lineWidth": mm, "visibleIf": "VIEWDJ" or "not VIEWDJ",
//           "collapse": true  (when hidden, the cells right of it on its line
//                              move left by its width: a table closes up),
//           "image": base64 of a PNG or SVG picture }
//   A line runs from (x, y) to (x + w, y + h).
//
// Expressions inside the brackets of a text:
//   DataSet.field        a column of a data set (the row being printed in the
//                        data band, the current row elsewhere)
//   SUM(DataSet.field)   the page's sum in the page footer, the whole
//                        report's everywhere else
//   PAGE#, TOTALPAGES    page number and page count
//   DATE, TIME           the print date (yyyy-MM-dd) and time (hh:mm:ss)
//   NAME                 any other name is a report variable, asked of the caller
// The page header and footer are printed on every page, the data band once
// per row of its data set, and the summary once, on the last page, after the
// last row. Readers refuse files of a later version.

inline constexpr int TemplateVersion = 1;

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class BandKind { PageHeader, MasterData, PageFooter, Summary };
enum class CellKind { Text, Line, Frame, Picture };

enum FrameSide { FrameLeft = 0x1, FrameTop = 0x2, FrameRight = 0x4, FrameBottom = 0x8, FrameAll = 0xF };

struct CellFont {
    QString family = QStringLiteral("Noto Sans CJK SC");
    double size = 9;
    bool bold = false;
    bool italic = false;
    bool operator==(const CellFont &) const = default;
};

struct Cell {
    CellKind kind = CellKind::Text;
    QRectF rect;
    QString text;
    QString format;
    CellFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    int frame = 0;
    double lineWidth = 0.2;
    QString visibleIf;
    bool collapse = false;
    QByteArray image;
    bool operator==(const Cell &) const = default;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    double height = 0;
    QString dataSet;
    QList<Cell> cells;
    bool operator==(const Band &) const = default;
};

struct PageSetup {
    QPageSize::PageSizeId size = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{15, 12, 15, 12};
    bool operator==(const PageSetup &) const = default;
    // The page's size in millimetres, turned for landscape.
    QSizeF sizeMM() const;
};

class ReportTemplate {
public:
    PageSetup page;
    QList<Band> bands;

    bool operator==(const ReportTemplate &) const = default;

    // The first band of that kind, or null.
    Band *band(BandKind kind);
    const Band *band(BandKind kind) const;

    // Throw TemplateError with a message for the user when the text is no
    // template of ours, or one of a later version.
    static ReportTemplate fromJson(const QByteArray &json);
    QByteArray toJson() const;
    static ReportTemplate load(const QString &path);
    // Writes the whole file or leaves the old one as it was.
    void save(const QString &path) const;
};

QString bandKindName(BandKind kind);

} // namespace vestra::report
