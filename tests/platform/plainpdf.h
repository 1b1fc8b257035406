#pragma once

// Prepared report pages drawn the plain way into a PDF file: every text
// measured and laid out anew by QPainter::drawText, nothing kept between
// texts or pages. The program's own drawing must print the same text.

#include "report.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

namespace PlainPdf {

inline bool write(const Report::Document &doc, const QString &file)
{
    QPdfWriter writer(file);
    writer.setResolution(300);
    writer.setPageLayout(doc.paper());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double mmX = writer.logicalDpiX() / 25.4, mmY = writer.logicalDpiY() / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const Report::PlacedBand &band : doc.pages[i].bands) {
            for (const Report::PlacedItem &item : band.items) {
                if (item.kind != Report::PlacedItem::Text || item.text.isEmpty())
                    continue;
                const Report::TextStyle &s = doc.styles[item.style];
                QFont font(doc.fontFamily);
                font.setPointSizeF(s.pointSize);
                font.setBold(s.bold);
                painter.setFont(font);
                const QRectF mm = item.rect();
                const QRectF r(mm.left() * mmX, mm.top() * mmY, mm.width() * mmX, mm.height() * mmY);
                const QRectF inner = r.adjusted(0.7 * mmX, 0, -0.7 * mmX, 0);
                const int flags = int(s.align | Qt::AlignVCenter) | Qt::TextSingleLine;
                const QFontMetricsF metrics(painter.font(), &writer);
                const double width = metrics.horizontalAdvance(item.text);
                if (width <= inner.width() + 0.5) {
                    painter.drawText(inner, flags, item.text);
                } else if (Report::Number::parse(item.text)) {
                    font.setPointSizeF(std::max(4.0, s.pointSize * inner.width() / width * 0.98));
                    painter.setFont(font);
                    painter.drawText(inner, flags, item.text);
                } else {
                    painter.drawText(inner, flags, metrics.elidedText(item.text, Qt::ElideRight, inner.width()));
                }
            }
        }
    }
    return painter.end();
}

// What a reader sees on a PDF file's pages, line by line as printed
// (the order a writer puts the texts into the file in may differ).
inline QString text(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return p.waitForFinished() ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace PlainPdf
