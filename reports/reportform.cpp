#include "reportform.h"
#include "dataset.h"

ReportForm::ReportForm(QObject *parent) : QObject(parent) {}

const Report::Document &ReportForm::prepare()
{
    m_document = Report::Document(); // the old pages go before the new ones come
    const Report::DatasetSource rows(*m_query);
    m_document = Report::prepare(m_layout, rows);
    return m_document;
}

const Report::Document &ReportForm::prepareFromServer()
{
    if (m_query->isOpen() || m_query->isFiltered()) {
        if (!m_query->isOpen())
            m_query->open();
        return prepare();
    }
    m_document = Report::Document();
    BlockReader reader(m_query->statement(), m_query->connectionName());
    m_document = Report::prepare(m_layout, Report::BlockSource(reader));
    return m_document;
}

bool ReportForm::writePdf(const QString &fileName, QString *error)
{
    m_document = Report::Document();
    if (m_query->isOpen() || m_query->isFiltered()) {
        if (!m_query->isOpen())
            m_query->open();
        const Report::DatasetSource rows(*m_query);
        return Report::writePdf(m_layout, rows, fileName, error);
    }
    // A block of rows at a time: a month of a large factory's positions by
    // worker does not fit in memory whole.
    BlockReader reader(m_query->statement(), m_query->connectionName());
    const Report::BlockSource rows(reader);
    return Report::writePdf(m_layout, rows, fileName, error);
}

QString ReportForm::title() const
{
    return m_title ? m_title->caption() : QString();
}

namespace ReportLook {

void addPageFooter(Report::Layout &layout)
{
    const double width = layout.contentSize().width();
    Report::Band *footer = layout.addBand(Report::BandKind::PageFooter, 6);
    footer->addPageNumber(at(width - 40, 1, 40, 5), style(9).right());
}

} // namespace ReportLook

void ReportForm::releasePages()
{
    m_document = Report::Document();
}
