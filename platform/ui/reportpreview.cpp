/*
 * Shows a Report::Document in Qt's print preview dialog. The paintRequested handler paints every
 * page onto the printer it receives. The zoom is set on the preview widget found inside the
 * dialog, and a helper keeps the first page at its top. A toolbar action saves a PDF under a
 * cleaned name. The dialog runs through Modal::show.
 */
#include "reportpreview.h"
#include "messages.h"
#include "modal.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

namespace ReportPreview {
namespace {

// Fitting a page to the width centres the view on the page: a report opened
// in the middle of its first page. While the first page is the current one,
// every fitting (the first, and those after the window is maximised or
// resized) is followed by a move to the page's top.
class TopOfFirstPage : public QObject
{
public:
    // The helper's parent is the view, so it is deleted with the view. The QPointers let a pending
    // timer find that the preview or the view is already gone.
    TopOfFirstPage(QPrintPreviewWidget *preview, QGraphicsView *view) : QObject(view), m_preview(preview), m_view(view)
    {
        view->viewport()->installEventFilter(this);
        connect(preview, &QPrintPreviewWidget::previewChanged, this, &TopOfFirstPage::later);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            later();
        return false;
    }

private:
    void later()
    {
        // The zero-delay timer runs after the events already queued, so the scroll comes after the
        // preview's own refitting. The check `<= 1` covers pages counted from 1.
        QTimer::singleShot(0, this, [this] {
            if (m_preview && m_view && m_preview->currentPage() <= 1)
                m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
        });
    }

    QPointer<QPrintPreviewWidget> m_preview;
    QPointer<QGraphicsView> m_view;
};

} // namespace

QString pdfFileName(const QString &name)
{
    QString base = name.simplified();
    // Each character a file name may not hold becomes a hyphen, so "Итоги: март/апрель" gives
    // "Итоги- март-апрель".
    for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        base.replace(c, QLatin1Char('-'));
    // Trailing dots and spaces are removed one at a time, so "Отчет . ." becomes "Отчет". A name
    // left empty becomes "Отчет".
    while (base.endsWith(QLatin1Char('.')) || base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Отчет");
    return base + QStringLiteral(".pdf");
}

void show(const Report::Document &document, const QString &title, bool wholePage, QWidget *parent,
          const QString &fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(document.paper());
    printer.setDocName(title);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title.trimmed().isEmpty() ? QStringLiteral("Просмотр отчета") : title.trimmed());
    // The document is captured by reference, which works because the dialog ends within this
    // function. Each page after the first starts a new printer page. A painter that cannot begin
    // paints nothing.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&document](QPrinter *target) {
        QPainter painter;
        if (!painter.begin(target))
            return;
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0)
                target->newPage();
            document.paintPage(painter, i);
        }
        painter.end();
    });
    // If the preview widget or its graphics view is not found among the dialog's children, the
    // zoom or the top-of-page helper is skipped.
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>()) {
        view->setZoomMode(wholePage ? QPrintPreviewWidget::FitInView : QPrintPreviewWidget::FitToWidth);
        if (auto *pages = view->findChild<QGraphicsView *>())
            new TopOfFirstPage(view, pages);
    }
    if (auto *toolbar = dialog.findChild<QToolBar *>()) {
        toolbar->addSeparator();
        QAction *save = toolbar->addAction(QStringLiteral("Сохранить в PDF…"));
        save->setToolTip(QStringLiteral("Сохранить отчет в файл PDF"));
        // The proposed name is fixed when the action is created: fileName when given, else the
        // title, passed through pdfFileName. It is placed in the user's documents folder.
        const QString proposed = pdfFileName(fileName.isEmpty() ? title : fileName);
        QObject::connect(save, &QAction::triggered, &dialog, [&document, &dialog, proposed] {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Сохранить отчет в PDF"),
                                                              QDir(folder).filePath(proposed),
                                                              QStringLiteral("Файлы PDF (*.pdf)"));
            // An empty name means the save dialog was cancelled. A failed save shows the reason
            // that savePdf wrote.
            if (file.isEmpty())
                return;
            QString why;
            if (!document.savePdf(file, &why))
                Msg::error(why);
        });
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    Modal::show(&dialog);
}

} // namespace ReportPreview
