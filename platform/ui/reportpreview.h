#pragma once

#include "report.h"

class QWidget;

// The preview window of printed reports.
namespace ReportPreview {

// Shows prepared pages in the preview window (maximised, zoomed to the page
// width or, with wholePage, to the whole page), from which the user prints
// them or saves a PDF. Returns when the window is closed.
void show(const Report::Document &document, const QString &title, bool wholePage = false, QWidget *parent = nullptr);

} // namespace ReportPreview
