#pragma once

#include <QDialog>

class NormModel;
class QPushButton;
class QTableView;

// "Норматив": the price records of one operation in an editable grid. A
// record is stored when the user leaves one of its cells or the row, and on
// "Сохранить" (also Enter and Esc); "Удалить" deletes the current record
// but never the operation's last one.
class TForm22 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm22(QWidget *parent = nullptr);

    QTableView *DBGrid1;
    QPushButton *Button1; // "Сохранить"
    QPushButton *Button2; // "Удалить"
    QPushButton *Button3; // "Добавить": a new record in the grid
    NormModel *norm;

    // Loads the operation's records; an operation without any starts with a
    // new empty row for its first price.
    void openFor(int operationId);

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void DBGrid1ColEnter();
    void DBGrid1ColExit(int row);

protected:
    void reject() override; // Esc is "Сохранить"
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentMoved(const QModelIndex &current, const QModelIndex &previous);
    void goTo(int row, int column);
    bool m_moving = false;
    bool m_newRecord = false; // the record being edited is not yet stored
};

extern TForm22 *Form22;
