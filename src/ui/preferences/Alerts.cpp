#include "ui/preferences/Alerts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>

#include <algorithm>

namespace qb {

bool DialogAlerts::confirm(const Question& question)
{
    QMessageBox box(m_icon, question.message, question.message);
    box.setInformativeText(question.informative);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* yes = box.addButton(question.confirm, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(question.cancelIsDefault ? cancel : yes);
    alerts::fitTitle(box);
    box.exec();
    return box.clickedButton() == yes;
}

namespace alerts {

void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // The title bar's font is the window manager's; the system's title font is the nearest
    // guess, and the room left for its buttons at either end is generous.
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int buttonsRoom = 160;
    const int width = std::max(380, metrics.horizontalAdvance(box.windowTitle()) + buttonsRoom);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace alerts

} // namespace qb
