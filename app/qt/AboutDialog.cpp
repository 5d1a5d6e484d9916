#include "AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "ProgramIcon.h"
#include "Texts.h"

namespace fwu::qt {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kAboutTitle);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name = new QLabel(kAboutName, this);
    name->setObjectName(QStringLiteral("aboutName"));
    // The name is shown as plain text, so no markup in it is interpreted.
    name->setTextFormat(Qt::PlainText);
    auto* copyright = new QLabel(kCopyright, this);
    copyright->setObjectName(QStringLiteral("aboutCopyright"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(copyright, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace fwu::qt
