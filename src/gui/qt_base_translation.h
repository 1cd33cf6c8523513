#pragma once

#include <memory>
#include <string>

class QTranslator;

namespace pictavo::gui {

/// Qt's own texts (file dialogs, standard buttons, the edit boxes' context menus) in the interface
/// language, from Qt's translations when they are installed; Qt's English otherwise.
class QtBaseTranslation {
public:
    QtBaseTranslation();
    ~QtBaseTranslation();
    QtBaseTranslation(const QtBaseTranslation&) = delete;
    QtBaseTranslation& operator=(const QtBaseTranslation&) = delete;

    /// Replaces the installed translation by the one of code ("pt_BR", else "pt"); none for English.
    void use(const std::string& code);

private:
    std::unique_ptr<QTranslator> translator_;
    bool installed_ = false;
};

}  // namespace pictavo::gui
