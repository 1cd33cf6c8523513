/*
 * Keeps at most one Qt base translation installed in the application, removing it before loading
 * another and on destruction.
 */
#include "gui/qt_base_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pictavo::gui {

QtBaseTranslation::QtBaseTranslation() : translator_(std::make_unique<QTranslator>()) {}

QtBaseTranslation::~QtBaseTranslation() {
    if (installed_) QCoreApplication::removeTranslator(translator_.get());
}

void QtBaseTranslation::use(const std::string& code) {
    if (installed_) QCoreApplication::removeTranslator(translator_.get());
    installed_ = false;
    // load() tries "qtbase_pt_BR", then "qtbase_pt".
    if (code.empty() || code == "en" ||
        !translator_->load(QString::fromStdString("qtbase_" + code), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // installed_ follows the result, so a refused install is never removed later.
    installed_ = QCoreApplication::installTranslator(translator_.get());
}

}  // namespace pictavo::gui
