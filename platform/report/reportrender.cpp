// Painting prepared report pages onto any paint device and into a PDF file.
// The preview window that prints them lives with the windows' services
// (reportpreview.h).

#include "report.h"
#include "messages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Report {

QString reportFontFamily()
{
    // Laying out pages needs no fonts: without a GUI application (a
    // command-line tool) the name is only recorded for later painting.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("Liberation Sans");
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *candidate : {"Liberation Sans", "Arimo", "DejaVu Sans"})
            if (installed.contains(QLatin1String(candidate), Qt::CaseInsensitive))
                return QString::fromLatin1(candidate);
        return QStringLiteral("Sans Serif");
    }();
    return family;
}

QPageLayout Document::paper() const
{
    QPageLayout paper = pageLayout;
    paper.setMinimumMargins(QMarginsF());
    paper.setMargins(QMarginsF());
    return paper;
}

void Document::paintPage(QPainter &painter, int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pages.size())
        return;
    QPaintDevice *device = painter.device();
    const double dotsPerMmX = device->logicalDpiX() / 25.4;
    const double dotsPerMmY = device->logicalDpiY() / 25.4;
    const auto toDevice = [&](const QRectF &mm) {
        return QRectF(mm.left() * dotsPerMmX, mm.top() * dotsPerMmY, mm.width() * dotsPerMmX, mm.height() * dotsPerMmY);
    };

    QVector<QFont> fonts;
    fonts.reserve(styles.size());
    for (const TextStyle &s : styles) {
        QFont f(fontFamily);
        f.setPointSizeF(s.pointSize);
        f.setBold(s.bold);
        fonts << f;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen thin(Qt::black);
    thin.setWidthF(0.2 * dotsPerMmX);
    const double padding = 0.7 * dotsPerMmX;

    // Fills first, so that frames, lines and texts of a band stay visible.
    for (const PlacedBand &band : pages[pageIndex].bands)
        for (const PlacedItem &item : band.items)
            if (item.kind == PlacedItem::Fill)
                painter.fillRect(toDevice(item.rect()), item.fill());

    int currentFont = -1;
    painter.setPen(thin);
    for (const PlacedBand &band : pages[pageIndex].bands) {
        for (const PlacedItem &item : band.items) {
            const QRectF r = toDevice(item.rect());
            switch (item.kind) {
            case PlacedItem::Fill:
                break;
            case PlacedItem::Line:
                painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
                break;
            case PlacedItem::Frame:
                painter.drawRect(r);
                break;
            case PlacedItem::Text: {
                if (item.text.isEmpty())
                    break;
                if (item.style != currentFont) {
                    currentFont = item.style;
                    painter.setFont(fonts[currentFont]);
                }
                const TextStyle &s = styles[item.style];
                const QRectF inner = r.adjusted(padding, 0, -padding, 0);
                const int flags = int(s.align | Qt::AlignVCenter) | Qt::TextSingleLine;
                const QFontMetricsF metrics(painter.font(), device);
                const double width = metrics.horizontalAdvance(item.text);
                if (width <= inner.width() + 0.5) {
                    painter.drawText(inner, flags, item.text);
                } else if (Number::parse(item.text)) {
                    // A figure is never cut: it prints smaller instead.
                    QFont smaller = painter.font();
                    smaller.setPointSizeF(std::max(4.0, s.pointSize * inner.width() / width * 0.98));
                    painter.setFont(smaller);
                    painter.drawText(inner, flags, item.text);
                    painter.setFont(fonts[currentFont]);
                } else {
                    // A text wider than its cell is cut with an ellipsis, so
                    // that the reader sees that something is missing.
                    painter.drawText(inner, flags, metrics.elidedText(item.text, Qt::ElideRight, inner.width()));
                }
                break;
            }
            }
        }
    }
    painter.restore();
}

bool Document::savePdf(const QString &fileName, QString *error) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(fileName);
    // The pages are drawn in memory and the program writes the file itself:
    // a file that cannot be made or written (no such folder, a read-only or
    // full disk) is told with its reason in Russian, and a drawing that
    // fails leaves a file of the same name as it was.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Табель"));
        if (!writer.setPageLayout(paper()))
            return fail(QStringLiteral("Не удалось задать размер страницы для файла %1").arg(shown));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Не удалось создать файл %1: страницы не рисуются").arg(shown));
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            paintPage(painter, i);
        }
        if (!painter.end())
            return fail(QStringLiteral("Не удалось записать файл %1: страницы не нарисованы").arg(shown));
    }
    const QByteArray bytes = pdf.data();
    if (bytes.isEmpty())
        return fail(QStringLiteral("Файл %1 не записан").arg(shown));

    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(QStringLiteral("Не удалось создать файл %1: %2").arg(shown, Msg::systemErrorText(errno)));
    int failure = 0;
    for (qsizetype done = 0; done < bytes.size() && !failure;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            failure = errno;
    }
    // A network folder may tell of a failed write only when the file is closed.
    if (::close(fd) != 0 && !failure)
        failure = errno;
    if (failure) {
        // A file cut off half-way opens as a broken one: none is better.
        // Only a file, never a device.
        const QFileInfo written(fileName);
        if (written.isFile() && !written.isSymLink())
            QFile::remove(fileName);
        return fail(QStringLiteral("Не удалось записать файл %1: %2").arg(shown, Msg::systemErrorText(failure)));
    }
    return true;
}

} // namespace Report
