#pragma once

#include "Unit5.h"
#include "Unit6.h"
#include "dataset.h"
#include "modal.h"

#include <QDialog>
#include <functional>

// A dialog's "..." opens the worker list in a picking mode; the test picks
// the worker with that id in it, as a foreman would with Enter.
inline void pickWorker(int id, const std::function<void()> &opener)
{
    Modal::Scope scope([&](QDialog *d) {
        if (d != Form5 || !DataModule6->Workers.locate(QStringLiteral("id"), id))
            return int(QDialog::Rejected);
        Form5->Button2Click();
        return Form5->result();
    });
    opener();
}
