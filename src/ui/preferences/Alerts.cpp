#include "ui/preferences/Alerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace qb {

bool DialogAlerts::confirm(const Question& question)
{
    QMessageBox box(QMessageBox::Information, question.message, question.message);
    box.setInformativeText(question.informative);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = box.addButton(question.confirm, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace qb
