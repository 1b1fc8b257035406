// Painting prepared report pages onto any paint device and into a PDF file.
// The preview window that prints them lives with the windows' services
// (reportpreview.h).

#include "report.h"
#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QMutex>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QGlyphRun>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <dlfcn.h>
#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The zlib level of the PDF files' pages. Qt's PDF writer compresses each
// page at zlib's default level and has no setting for it; while one of the
// program's PDF files is written, its thread's compressions take this level
// instead (the program exports deflateInit_ for Qt to find; elsewhere, as in
// the tests, Qt's own level stays). Measured on a month's reports by workers:
// level 1 spends a quarter less processor time on the whole month-end than
// the default 6, for files a third larger, and a tenth of the uncompressed.
std::atomic<int> g_pdfLevel{1};
thread_local bool t_writingPdf = false;

} // namespace

extern "C" int deflateInit_(z_streamp strm, int level, const char *version, int streamSize)
{
    using Fn = int (*)(z_streamp, int, const char *, int);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "deflateInit_"));
    return next(strm, t_writingPdf ? g_pdfLevel.load() : level, version, streamSize);
}

namespace Report {

void setPdfCompressionLevel(int level)
{
    g_pdfLevel = std::clamp(level, -1, 9);
}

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

namespace {

// Glyphs of one font, where they go from the text's origin.
struct Glyphs
{
    QRawFont font;
    QList<quint32> indexes;
    QList<QPointF> positions;
};

// What a text of a style looks like in a cell of a width: the glyphs,
// shaped once, and where they go in the cell.
struct Shaped
{
    QList<Glyphs> runs;
    double width = 0;  // advance of the drawn line
    double height = 0; // height of the drawn line
};

// The characters a figure is made of: digits, separators, the sign, blanks.
const QString kFigureChars = QStringLiteral("0123456789,.- ");
constexpr int kFigureCount = 14;

// Each figure character's glyph in a font and how far the next one goes
// after it, pair by pair (fonts kern "11"). A figure put together from these
// is placed exactly as shaping places it; `exact` is set only when one
// shaped line holding every three characters in every order is reproduced
// glyph for glyph, position for position.
struct FigureGlyphs
{
    bool exact = false;
    QRawFont font; // of the thread that measured; each painter draws with its own
    quint32 glyph[kFigureCount] = {};
    double pair[kFigureCount][kFigureCount] = {};
    double alone[kFigureCount] = {}; // the advance of a figure's last character
    double baseline = 0, height = 0;
};

// A line with every sequence of `order` figure characters once (a de
// Bruijn sequence), closed so that the last ones wrap round.
QString everySequence(int order)
{
    QString line;
    QList<int> a(kFigureCount * order + 1, 0);
    std::function<void(int, int)> build = [&](int t, int p) {
        if (t > order) {
            if (order % p == 0)
                for (int j = 1; j <= p; ++j)
                    line += kFigureChars[a[j]];
        } else {
            a[t] = a[t - p];
            build(t + 1, p);
            for (int j = a[t - p] + 1; j < kFigureCount; ++j) {
                a[t] = j;
                build(t + 1, t);
            }
        }
    };
    build(1, 1);
    return line + line.left(order - 1);
}

// A text shaped as one line, as a single-line text is drawn; `width` is the
// line's width when known (none: as long as the text).
Shaped layOutLine(const QString &text, const QFont &font, QPaintDevice *device, double width = -1)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        if (width >= 0)
            line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    Shaped shaped;
    if (!line.isValid())
        return shaped;
    for (const QGlyphRun &run : layout.glyphRuns())
        shaped.runs.append({run.rawFont(), run.glyphIndexes(), run.positions()});
    shaped.width = line.horizontalAdvance();
    shaped.height = line.height();
    return shaped;
}

// The one run of a shaped text with a glyph per character; none otherwise.
const Glyphs *singleRun(const Shaped &shaped, const QString &text)
{
    if (shaped.runs.size() != 1 || shaped.runs[0].indexes.size() != text.size()
        || shaped.runs[0].positions.size() != text.size())
        return nullptr;
    return &shaped.runs[0];
}

FigureGlyphs measureFigures(const QFont &font, QPaintDevice *device)
{
    FigureGlyphs f;
    const QString pairs = everySequence(2);
    const Shaped pairsLine = layOutLine(pairs, font, device);
    const Glyphs *p = singleRun(pairsLine, pairs);
    if (!p)
        return f;
    bool seen[kFigureCount] = {};
    for (qsizetype k = 0; k < pairs.size(); ++k) {
        const int i = int(kFigureChars.indexOf(pairs[k]));
        if (seen[i] && f.glyph[i] != p->indexes[k])
            return f;
        seen[i] = true;
        f.glyph[i] = p->indexes[k];
        if (k + 1 < pairs.size())
            f.pair[i][kFigureChars.indexOf(pairs[k + 1])] = p->positions[k + 1].x() - p->positions[k].x();
    }
    for (int i = 0; i < kFigureCount; ++i) {
        const QString character(kFigureChars[i]);
        const Shaped oneLine = layOutLine(character, font, device);
        const Glyphs *one = singleRun(oneLine, character);
        if (!one || one->indexes[0] != f.glyph[i] || !(one->font == p->font))
            return f;
        f.alone[i] = oneLine.width;
    }
    // Every three characters in a row: nothing beyond pairs changes a place.
    const QString triples = everySequence(3);
    const Shaped triplesLine = layOutLine(triples, font, device);
    const Glyphs *t = singleRun(triplesLine, triples);
    if (!t || !(t->font == p->font))
        return f;
    double x = t->positions[0].x();
    for (qsizetype k = 0; k < triples.size(); ++k) {
        const int i = int(kFigureChars.indexOf(triples[k]));
        if (k > 0)
            x += f.pair[kFigureChars.indexOf(triples[k - 1])][i];
        if (t->indexes[k] != f.glyph[i] || std::abs(t->positions[k].x() - x) > 1e-6
            || t->positions[k].y() != p->positions[0].y())
            return f;
        if (k + 1 == triples.size() && std::abs(x + f.alone[i] - triplesLine.width) > 1e-6)
            return f;
    }
    f.font = p->font;
    f.baseline = p->positions[0].y();
    f.height = pairsLine.height;
    f.exact = p->positions[0].x() == 0;
    return f;
}

// Measured once per font and resolution for the whole program (a preview
// paints each page with a painter of its own). Fonts belong to the thread
// that uses them: what is kept for all is the numbers; a painter takes the
// font itself from a text of its own thread.
FigureGlyphs figureGlyphsOf(const QFont &font, QPaintDevice *device)
{
    static QMutex mutex;
    static std::map<QString, FigureGlyphs> known;
    const QString key = font.key() + QLatin1Char('/') + QString::number(device->logicalDpiX()) + QLatin1Char('/')
        + QString::number(device->logicalDpiY());
    std::optional<FigureGlyphs> measured;
    {
        const QMutexLocker lock(&mutex);
        const auto it = known.find(key);
        if (it != known.end())
            measured = it->second;
    }
    if (!measured) {
        const FigureGlyphs f = measureFigures(font, device);
        FigureGlyphs kept = f;
        kept.font = QRawFont();
        const QMutexLocker lock(&mutex);
        known.emplace(key, kept);
        return f;
    }
    if (measured->exact) {
        const QString zero(kFigureChars[0]);
        const Shaped line = layOutLine(zero, font, device);
        const Glyphs *run = singleRun(line, zero);
        measured->exact = run && run->indexes[0] == measured->glyph[0];
        if (run)
            measured->font = run->font;
    }
    return *measured;
}

} // namespace

struct PagePainter::Private
{
    struct Key
    {
        QString text;
        int style;
        qint64 width; // the cell's inner width in hundredths of a device dot
        bool operator==(const Key &o) const { return style == o.style && width == o.width && text == o.text; }
    };
    friend size_t qHash(const Key &k, size_t seed = 0) { return qHashMulti(seed, k.text, k.style, k.width); }

    Private(QPainter &p, const Document &doc) : painter(p), document(doc), device(p.device())
    {
        dotsPerMmX = device->logicalDpiX() / 25.4;
        dotsPerMmY = device->logicalDpiY() / 25.4;
        for (const TextStyle &s : doc.styles) {
            QFont f(doc.fontFamily);
            f.setPointSizeF(s.pointSize);
            f.setBold(s.bold);
            fonts << QFont(f, device);
            metrics << QFontMetricsF(fonts.last(), device);
        }
    }

    QRectF toDevice(const QRectF &mm) const
    {
        return QRectF(mm.left() * dotsPerMmX, mm.top() * dotsPerMmY, mm.width() * dotsPerMmX, mm.height() * dotsPerMmY);
    }

    // The text as painted into a cell `inner` wide: whole when it fits; a
    // figure that does not fit smaller, never cut; a wider text cut with an
    // ellipsis, so that the reader sees that something is missing.
    Shaped shape(const QString &text, int style, double inner)
    {
        // A figure is put together from its characters' glyphs where the
        // font is known to place them exactly so (most amounts are new).
        if (isFigure(text)) {
            const Shaped figure = figureOf(text, style);
            if (!figure.runs.isEmpty() && figure.width <= inner + 0.5)
                return figure;
        }
        // Shaped as it is first; only a text that does not fit is measured
        // again, at its smaller size or cut (most texts fit).
        Shaped shaped = layOut(text, fonts[style], inner);
        if (shaped.width > inner + 0.5) {
            const TextStyle &s = document.styles[style];
            const double width = metrics[style].horizontalAdvance(text);
            if (width > inner + 0.5) {
                QFont font = fonts[style];
                QString shown = text;
                if (Number::parse(text))
                    font.setPointSizeF(std::max(4.0, s.pointSize * inner / width * 0.98));
                else
                    shown = metrics[style].elidedText(text, Qt::ElideRight, inner);
                shaped = layOut(shown, font, inner);
            }
        }
        return shaped;
    }

    // Digits, separators and signs, not at either end a blank.
    static bool isFigure(const QString &text)
    {
        if (text.isEmpty() || text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' '))
            return false;
        for (const QChar c : text)
            if (kFigureChars.indexOf(c) < 0)
                return false;
        return true;
    }

    Shaped figureOf(const QString &text, int style)
    {
        if (figureGlyphs.size() <= style)
            figureGlyphs.resize(style + 1);
        std::optional<FigureGlyphs> &found = figureGlyphs[style];
        if (!found)
            found = figureGlyphsOf(fonts[style], device);
        const FigureGlyphs *f = &*found;
        Shaped shaped;
        if (!f->exact)
            return shaped;
        Glyphs run{f->font, {}, {}};
        run.indexes.reserve(text.size());
        run.positions.reserve(text.size());
        double x = 0;
        int previous = -1;
        for (const QChar c : text) {
            const int i = int(kFigureChars.indexOf(c));
            if (previous >= 0)
                x += f->pair[previous][i];
            run.indexes.append(f->glyph[i]);
            run.positions.append(QPointF(x, f->baseline));
            previous = i;
        }
        shaped.width = x + f->alone[previous];
        shaped.height = f->height;
        shaped.runs.append(std::move(run));
        return shaped;
    }

    // One line, as a single-line text is drawn: line breaks print as blanks.
    Shaped layOut(QString shown, const QFont &font, double inner) const
    {
        for (QChar &c : shown)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        return layOutLine(shown, font, device, std::max(inner, 0.0));
    }

    void drawText(const PlacedItem &item, const QRectF &cell)
    {
        const TextStyle &s = document.styles[item.style];
        const double padding = 0.7 * dotsPerMmX;
        const QRectF inner = cell.adjusted(padding, 0, -padding, 0);
        const Key key{item.text, item.style, qint64(std::llround(inner.width() * 100))};
        auto it = cache.constFind(key);
        if (it == cache.constEnd()) {
            // Names, captions and small figures repeat; most amounts do not.
            // The shaped texts are let go now and then, so that memory does
            // not grow with the pages of a large report.
            if (cache.size() >= kCacheLimit)
                cache.clear();
            it = cache.insert(key, shape(item.text, item.style, inner.width()));
        }
        const Shaped &shaped = *it;
        // Placed as a single line is placed in its cell: centred upright,
        // to the left, the right or the middle.
        double x = inner.left();
        if (s.align & Qt::AlignRight)
            x = inner.left() + inner.width() - shaped.width;
        else if (s.align & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - shaped.width) / 2;
        const QPointF origin(x, inner.top() + (inner.height() - shaped.height) / 2);
        for (const Glyphs &run : shaped.runs) {
            Glyphs *page = nullptr;
            for (Glyphs &g : pageGlyphs)
                if (g.font == run.font)
                    page = &g;
            if (!page) {
                pageGlyphs.append({run.font, {}, {}});
                page = &pageGlyphs.last();
            }
            page->indexes += run.indexes;
            for (const QPointF &p : run.positions)
                page->positions.append(p + origin);
        }
    }

    // The page's texts go out font by font, each font's glyphs in one run:
    // drawing a run costs the PDF writer far more than its glyphs do.
    void drawPageGlyphs()
    {
        for (Glyphs &g : pageGlyphs) {
            if (g.indexes.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setGlyphIndexes(g.indexes);
            run.setPositions(g.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            g.indexes.clear();
            g.positions.clear();
        }
    }

    void paint(const Page &page)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen thin(Qt::black);
        thin.setWidthF(0.2 * dotsPerMmX);

        // Fills first, so that frames, lines and texts of a band stay visible.
        for (const PlacedBand &band : page.bands)
            for (const PlacedItem &item : band.items)
                if (item.kind == PlacedItem::Fill)
                    painter.fillRect(toDevice(item.rect()), item.fill());

        painter.setPen(thin);
        for (const PlacedBand &band : page.bands) {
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
                case PlacedItem::Text:
                    if (!item.text.isEmpty())
                        drawText(item, r);
                    break;
                }
            }
        }
        drawPageGlyphs();
        painter.restore();
    }

    QPainter &painter;
    const Document &document;
    QPaintDevice *device;
    double dotsPerMmX = 1, dotsPerMmY = 1;
    QVector<QFont> fonts;
    QVector<QFontMetricsF> metrics;
    static constexpr qsizetype kCacheLimit = 20000;
    QHash<Key, Shaped> cache;
    QList<Glyphs> pageGlyphs; // the page's texts, by font, until the page is drawn
    QList<std::optional<FigureGlyphs>> figureGlyphs; // by style, found when first needed
};

PagePainter::PagePainter(QPainter &painter, const Document &document) : d(std::make_unique<Private>(painter, document)) {}

PagePainter::~PagePainter() = default;

void PagePainter::paint(const Page &page)
{
    d->paint(page);
}

void Document::paintPage(QPainter &painter, int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pages.size())
        return;
    PagePainter(painter, *this).paint(pages[pageIndex]);
}

namespace {

// The bytes of a PDF file on their way to the disk, with the system's
// reason when a write fails.
class FileDevice : public QIODevice
{
public:
    explicit FileDevice(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    int failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failure)
            return -1;
        // Qt's PDF writer sends small pieces: they go out in blocks.
        m_buffer.append(data, size);
        if (m_buffer.size() >= kBlock)
            flushBuffer();
        return m_failure ? -1 : size;
    }

public:
    void flushBuffer()
    {
        for (qsizetype done = 0; done < m_buffer.size() && !m_failure;) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR)
                m_failure = errno;
        }
        m_buffer.clear();
    }

private:
    static constexpr qsizetype kBlock = 256 * 1024;
    int m_fd;
    int m_failure = 0;
    QByteArray m_buffer;
};

// A PDF file written page by page. An ordinary file (or a name not taken
// yet) is written under a temporary name in the same folder and takes its
// name when the last page is in: a failure, or a layout that stops half-way,
// leaves a file of that name as it was. A device (a pipe, the terminal) is
// written straight away.
class PdfOutput
{
public:
    explicit PdfOutput(const QString &fileName) : m_name(fileName), m_shown(QDir::toNativeSeparators(fileName)) {}

    ~PdfOutput()
    {
        t_writingPdf = false;
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        m_device.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }

    bool open(const QPageLayout &paper, QString *error)
    {
        const QFileInfo target(m_name);
        // A link is written through, as before: the name stays a link.
        const bool direct = target.isSymLink() || (target.exists() && !target.isFile() && !target.isDir());
        const QByteArray path = QFile::encodeName(m_name);
        if (target.isDir() && !target.isSymLink())
            return fail(error, QStringLiteral("Не удалось создать файл %1: %2").arg(m_shown, Msg::systemErrorText(EISDIR)));
        if (direct) {
            m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | (target.isSymLink() ? O_TRUNC : 0) | O_CLOEXEC, 0666);
        } else {
            // The temporary file's name is unique to this process and call:
            // month-end writes several files side by side.
            static std::atomic<int> counter{0};
            for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
                m_temporary = path + QByteArray(".tmp-") + QByteArray::number(qint64(::getpid())) + '-'
                    + QByteArray::number(counter.fetch_add(1));
                m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (m_fd < 0 && errno != EEXIST)
                    break;
            }
            if (m_fd < 0)
                m_temporary.clear();
        }
        if (m_fd < 0)
            return fail(error, QStringLiteral("Не удалось создать файл %1: %2").arg(m_shown, Msg::systemErrorText(errno)));
        t_writingPdf = true;
        m_device = std::make_unique<FileDevice>(m_fd);
        m_writer = std::make_unique<QPdfWriter>(m_device.get());
        m_writer->setResolution(300);
        m_writer->setCreator(QStringLiteral("Табель"));
        if (!m_writer->setPageLayout(paper))
            return fail(error, QStringLiteral("Не удалось задать размер страницы для файла %1").arg(m_shown));
        if (!m_painter.begin(m_writer.get()))
            return fail(error, QStringLiteral("Не удалось создать файл %1: страницы не рисуются").arg(m_shown));
        return true;
    }

    // The painter of the next page.
    QPainter &nextPage()
    {
        if (m_pages++ > 0)
            m_writer->newPage();
        return m_painter;
    }

    bool close(QString *error)
    {
        if (!m_painter.end())
            return fail(error, QStringLiteral("Не удалось записать файл %1: страницы не нарисованы").arg(m_shown));
        m_writer.reset();
        m_device->flushBuffer();
        int failure = m_device->failure();
        m_device.reset();
        // A network folder may tell of a failed write only when the file is
        // closed.
        if (::close(m_fd) != 0 && !failure)
            failure = errno;
        m_fd = -1;
        if (!failure && !m_temporary.isEmpty()) {
            if (::rename(m_temporary.constData(), QFile::encodeName(m_name).constData()) == 0)
                m_temporary.clear();
            else
                failure = errno;
        }
        if (failure)
            return fail(error, QStringLiteral("Не удалось записать файл %1: %2").arg(m_shown, Msg::systemErrorText(failure)));
        return true;
    }

private:
    static bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    QString m_name, m_shown;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_pages = 0;
    std::unique_ptr<FileDevice> m_device;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

} // namespace

bool Document::savePdf(const QString &fileName, QString *error) const
{
    PdfOutput out(fileName);
    if (!out.open(paper(), error))
        return false;
    std::unique_ptr<PagePainter> painter;
    for (const Page &page : pages) {
        QPainter &p = out.nextPage();
        if (!painter)
            painter = std::make_unique<PagePainter>(p, *this);
        painter->paint(page);
    }
    painter.reset();
    return out.close(error);
}

bool writePdf(Layout &layout, const RowSource &rows, const QString &fileName, QString *error)
{
    Document paperOf;
    paperOf.pageLayout = layout.pageLayout();
    PdfOutput out(fileName);
    if (!out.open(paperOf.paper(), error))
        return false;
    // The laid-out document keeps its styles from the first page on; only
    // its one page changes.
    std::unique_ptr<PagePainter> painter;
    prepare(layout, rows, [&](const Document &document, int) {
        QPainter &p = out.nextPage();
        if (!painter)
            painter = std::make_unique<PagePainter>(p, document);
        painter->paint(document.pages.first());
    });
    painter.reset();
    return out.close(error);
}

} // namespace Report
