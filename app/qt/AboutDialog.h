// The About box: the program's icon, name and version, the copyright notice and OK.
#pragma once

#include <QDialog>

namespace fwu::qt {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace fwu::qt
