/*
 * Attaches a ScreenFit object to a window. It resizes the window to its designed size, cut down to
 * the room on its screen. This happens once when attached and again on each show, unless the
 * window is maximised or full screen.
 */
#include "screenfit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

// A frame of a few pixels on each side and a title bar, as desktops draw them.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

class ScreenFit : public QObject
{
public:
    ScreenFit(QWidget *window, const QSize &designed) : QObject(window), m_window(window), m_designed(designed)
    {
        window->installEventFilter(this);
        apply();
    }

    void apply()
    {
        // boundedTo takes the smaller value in each dimension. A 1200×800 design on a free area of
        // 1366×728 gets 1200×680.
        m_window->resize(m_designed.boundedTo(roomOnScreen(m_window)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            apply();
        return false;
    }

private:
    QWidget *m_window;
    QSize m_designed;
};

} // namespace

QSize roomOnScreen(const QWidget *window)
{
    const QScreen *screen = window->screen();
    // With no screen, the bound is the widget maximum, so the designed size is kept.
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - QSize(kFrameWidth, kFrameHeight);
}

void fitToScreen(QWidget *window, const QSize &designed)
{
    window->setWindowFlag(Qt::WindowMaximizeButtonHint);
    new ScreenFit(window, designed);
}
