#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Controls the user may not touch while a long job runs in the window (an
// export repaints the window row by row): disabled for the scope, enabled
// again however the job ends.
class HeldControls
{
public:
    explicit HeldControls(const QList<QWidget *> &widgets)
    {
        for (QWidget *w : widgets) {
            w->setEnabled(false);
            m_widgets.append(w);
        }
    }
    ~HeldControls()
    {
        for (const QPointer<QWidget> &w : m_widgets)
            if (w)
                w->setEnabled(true);
    }
    HeldControls(const HeldControls &) = delete;
    HeldControls &operator=(const HeldControls &) = delete;

private:
    QList<QPointer<QWidget>> m_widgets;
};
