/*
 * Builds the month and year pickers of the timesheets and the look of their day columns.
 * MonthPicker keeps its year in one of two places: a fixed combo box read directly, or m_year,
 * around which the recorded-years combo box is refilled after each query. month() reads whichever
 * form was built. DayColumns turns the fields d1..d31 into day numbers and asks dayColumnLook
 * whether each day is in the month and a weekend, and colours titles and cell roles from that.
 */
#include "monthpicker.h"
#include "clock.h"
#include "dataset.h"
#include "timesheetqueries.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

MonthPicker::MonthPicker(Years years, QWidget *parent) : QWidget(parent), m_years(years)
{
    auto *monthLabel = new QLabel(QStringLiteral("&Месяц:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(MonthRange::monthNames());
    ComboBox1->setAccessibleName(QStringLiteral("Месяц"));
    monthLabel->setBuddy(ComboBox1);

    auto *yearLabel = new QLabel(QStringLiteral("&Год:"), this);
    // One combo box serves both forms; only the pointer of the chosen form is set, so the other
    // stays null and later code tests which one exists.
    QComboBox *year = new QComboBox(this);
    year->setAccessibleName(QStringLiteral("Год"));
    yearLabel->setBuddy(year);
    if (years == Years::Fixed) {
        ComboBox2 = year;
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        ComboBox2->addItems(timesheetYears(Clock::today()));
    } else {
        cb_year = year;
        cb_year->setObjectName(QStringLiteral("cb_year"));
        q_year = new Dataset(this);
        q_year->setObjectName(QStringLiteral("q_year"));
        q_year->setSql(Timesheets::yearsSql());
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(monthLabel);
    layout->addWidget(ComboBox1);
    layout->addSpacing(8);
    layout->addWidget(yearLabel);
    layout->addWidget(year);

    connect(ComboBox1, &QComboBox::activated, this, &MonthPicker::changed);
    // In the recorded form the picked text becomes m_year before changed() is emitted, so month()
    // already answers with the new year; the fixed form is read from the box on each call.
    connect(year, &QComboBox::activated, this, [this](int index) {
        if (cb_year)
            m_year = cb_year->itemText(index).toInt();
        Q_EMIT changed();
    });
}

MonthRange MonthPicker::month() const
{
    // The items are in calendar order, so index 0 is January, month 1.
    const int m = ComboBox1->currentIndex() + 1;
    if (ComboBox2)
        return MonthRange(ComboBox2->currentText().toInt(), m);
    return MonthRange(m_year, m);
}

void MonthPicker::setMonth(const MonthRange &month)
{
    ComboBox1->setCurrentIndex(month.month - 1);
    if (ComboBox2) {
        // A year outside the list: the nearest listed one.
        const int first = ComboBox2->itemText(0).toInt();
        const int last = ComboBox2->itemText(ComboBox2->count() - 1).toInt();
        // The fixed list holds consecutive years, so the index is the offset from the first: with
        // 2007..2026 listed, 2030 clamps to 2026 and lands at index 19.
        const int y = std::clamp(month.year, first, last);
        ComboBox2->setCurrentIndex(y - first);
    } else {
        m_year = month.year;
        // Setting m_year before the reload keeps the new year in the refilled list and selected.
        reloadYears();
    }
}

void MonthPicker::reloadYears()
{
    if (!q_year)
        return;
    // Closing first makes open() run the query again, so years recorded since the last read
    // appear.
    q_year->close();
    q_year->open();
    fillRecordedYears();
}

void MonthPicker::closeYears()
{
    if (q_year)
        q_year->close();
}

void MonthPicker::fillRecordedYears()
{
    QList<int> years;
    // The years are taken from the first column, one per record, in the order the query returns
    // them.
    for (int i = 0; i < q_year->recordCount(); ++i)
        years << q_year->valueAt(i, 0).toInt();
    // The opener's year stands even when no hours sheet row has it yet.
    if (!years.contains(m_year)) {
        years << m_year;
        std::sort(years.begin(), years.end());
    }
    cb_year->clear();
    for (int y : years)
        cb_year->addItem(QString::number(y));
    // m_year is always in the list by now, so the index found is never -1.
    cb_year->setCurrentIndex(int(years.indexOf(m_year)));
}

namespace DayColumns {

QVector<GridColumn> columns()
{
    QVector<GridColumn> c;
    for (int d = 1; d <= 31; ++d)
        c.append({QStringLiteral("d%1").arg(d), QString::number(d), 20, Qt::AlignCenter});
    return c;
}

int dayOf(const QString &field)
{
    // A bare "d" or a field not starting with d gives 0; "d0" and "d32" parse but fall outside
    // 1..31 and also give 0.
    if (field.size() < 2 || field.at(0) != QLatin1Char('d'))
        return 0;
    bool ok = false;
    const int d = QStringView(field).mid(1).toInt(&ok);
    return ok && d >= 1 && d <= 31 ? d : 0;
}

void colour(QVector<GridColumn> &columns, const MonthRange &month, bool hideAfterEnd)
{
    for (GridColumn &c : columns) {
        const int day = dayOf(c.field);
        if (!day)
            continue;
        const DayColumnLook look = dayColumnLook(month, day);
        // Days after the month's end get silver titles, weekends red, other days an empty QColor.
        c.titleColor = !look.inMonth ? kSilver : look.weekend ? QColor(255, 0, 0) : QColor();
        if (hideAfterEnd)
            c.visible = look.inMonth;
    }
}

namespace {
QColor windowText() { return QApplication::palette().color(QPalette::WindowText); }
QColor windowBackground() { return QApplication::palette().color(QPalette::Window); }
QFont boldFont()
{
    QFont f;
    f.setBold(true);
    return f;
}
} // namespace

QVariant plainCellStyle(const MonthRange &month, int day, int role)
{
    if (role != Qt::ForegroundRole)
        return {};
    const DayColumnLook look = dayColumnLook(month, day);
    if (!look.inMonth)
        return windowBackground();
    return look.weekend ? QColor(255, 0, 0) : windowText();
}

QVariant hoursCellStyle(const MonthRange &month, int day, const QVariant &value, int role)
{
    const DayColumnLook look = dayColumnLook(month, day);
    const int v = value.toInt(); // empty counts 0
    // Font and background are decided before the in-month check, so they apply to every day: 8
    // hours gives bold only, 9 gives bold on money green, an empty cell counts 0 and gets neither.
    if (role == Qt::FontRole)
        return v >= 8 ? QVariant(boldFont()) : QVariant();
    if (role == Qt::BackgroundRole)
        return v > 8 ? QVariant(kMoneyGreen) : QVariant();
    if (role != Qt::ForegroundRole)
        return {};
    if (!look.inMonth)
        return windowBackground(); // locked, and its values do not show
    if (look.weekend)
        return QColor(255, 0, 0);
    // A weekday of the month with no hours is shown in silver.
    if (v == 0)
        return kSilver;
    return windowText();
}

} // namespace DayColumns
