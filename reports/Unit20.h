#pragma once

#include "reportform.h"

class Dataset;

// The detailed period report by workers: per worker, a line per product
// mark, kind of operation, stage and colour with hours, defects, quantity
// and amount, and under it the worker's table of piecework, maintenance
// work and average piecework (day and night) with the price of an hour.
class TForm20 : public ReportForm
{
    Q_OBJECT
public:
    explicit TForm20(QObject *parent = nullptr);

    Dataset *w_Report;

    // The report's rows as one statement per result row would compute
    // them: every row runs eight sub-selects over the maintenance records
    // of its worker.
    static QString perRowSql();
    // The same rows, the same columns and order (what w_Report runs),
    // worker after worker: each worker's eight sums are computed once, his
    // positions summed per mark, kind, stage and colour, and his rows sent
    // before the next worker's are summed.
    static QString perWorkerSql();
    Report::Element *QRLabel1; // the title
};

extern TForm20 *Form20;
