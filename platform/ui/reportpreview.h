#pragma once

#include "report.h"

class QWidget;

// The preview window of printed reports.
namespace ReportPreview {

// Shows prepared pages in the preview window (maximised, zoomed to the page
// width or, with wholePage, to the whole page), from which the user prints
// them or saves a PDF. Returns when the window is closed.
// "Сохранить в PDF…" proposes fileName (without ".pdf"), or else the title.
// The preview opens at the top of the first page.
void show(const Report::Document &document, const QString &title, bool wholePage = false, QWidget *parent = nullptr,
          const QString &fileName = {});

// The name a report is proposed to be saved under: the name without what a
// file name may not hold (slashes, colons, quotes) and without the dots and
// spaces it ends in ("Декабрь 2026 г." gives "Декабрь 2026 г.pdf").
QString pdfFileName(const QString &name);

} // namespace ReportPreview
