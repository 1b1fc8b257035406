#include "reportpreview.h"
#include "messages.h"
#include "modal.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>

namespace ReportPreview {

void show(const Report::Document &document, const QString &title, bool wholePage, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(document.paper());
    printer.setDocName(title);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title.trimmed().isEmpty() ? QStringLiteral("Просмотр отчета") : title.trimmed());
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
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(wholePage ? QPrintPreviewWidget::FitInView : QPrintPreviewWidget::FitToWidth);
    if (auto *toolbar = dialog.findChild<QToolBar *>()) {
        toolbar->addSeparator();
        QAction *save = toolbar->addAction(QStringLiteral("Сохранить в PDF…"));
        save->setToolTip(QStringLiteral("Сохранить отчет в файл PDF"));
        QObject::connect(save, &QAction::triggered, &dialog, [&document, &dialog, title] {
            QString base = title.trimmed();
            base.replace(QLatin1Char('/'), QLatin1Char('-'));
            base.replace(QLatin1Char(':'), QLatin1Char('-'));
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString file = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Сохранить отчет в PDF"),
                                                              QDir(folder).filePath(base + QStringLiteral(".pdf")),
                                                              QStringLiteral("Файлы PDF (*.pdf)"));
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
