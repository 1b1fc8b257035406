#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <unistd.h>

// What the code under test writes on the process's error output (a
// library's own English lines, a Qt warning) while this lives: the output
// goes to a pipe and text() hands it over and gives the output back.
class ErrorOutput
{
public:
    ErrorOutput()
    {
        std::fflush(stderr);
        if (pipe(m_pipe) != 0)
            return;
        m_saved = dup(2);
        dup2(m_pipe[1], 2);
        close(m_pipe[1]);
    }
    ~ErrorOutput() { text(); }

    QString text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
            char buffer[4096];
            for (ssize_t n; (n = read(m_pipe[0], buffer, sizeof buffer)) > 0;)
                m_text.append(buffer, n);
            close(m_pipe[0]);
        }
        return QString::fromUtf8(m_text);
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_text;
};
