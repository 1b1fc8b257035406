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

void ReportForm::readRows(const std::function<void(const Report::RowSource &)> &use)
{
    if (m_query->isOpen() || m_query->isFiltered()) {
        if (!m_query->isOpen())
            m_query->open();
        use(Report::DatasetSource(*m_query));
        return;
    }
    // A block of rows at a time, the next one read while this one is used:
    // a year of a large factory's positions by worker does not fit in
    // memory whole.
    BlockReader reader(m_query->statement(), m_query->connectionName());
    use(Report::BlockSource(reader));
}

const Report::Document &ReportForm::prepareFromServer()
{
    m_document = Report::Document();
    readRows([this](const Report::RowSource &rows) { m_document = Report::prepare(m_layout, rows); });
    return m_document;
}

bool ReportForm::writePdf(const QString &fileName, QString *error)
{
    m_document = Report::Document();
    bool written = false;
    readRows([&](const Report::RowSource &rows) { written = Report::writePdf(m_layout, rows, fileName, error); });
    return written;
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
