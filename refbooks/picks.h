#pragma once

#include <QString>

// What the pickers of the reference books hand back to the dialog that
// opened them. The dialog fills its own fields from it.

// A worker of the worker list.
struct PickedWorker {
    int id = 0;
    QString fio; // trimmed
};

// An operation of the operation list, with what the shift-entry dialog shows
// and prices from it.
struct PickedOperation {
    int operationId = 0;
    int productId = 0;
    QString basePrice; // the smallest of its price records, as the server gave it ("12.5000")
    QString text;      // "<mark>; <kind of operation>; <stage name>"
};

// A product of the product list.
struct PickedProduct {
    int id = 0;
    QString marka; // trimmed
};

// A kind of operation of the list of kinds.
struct PickedKind {
    int id = 0;
    QString vid; // trimmed
};

// A nomenclature group of the list of groups.
struct NomGroup {
    int id = 0;
    QString caption; // s_caption as stored, not trimmed
};
